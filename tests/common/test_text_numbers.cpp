// Every text number the code asks for must have a row in the texts file, or the
// diver sees an empty caption or message; and a number shown in several places
// must be worded for all of them.
#include "tests/common/TextUses.h"
#include "tests/support/TestSupport.h"
#include "tools/kbdata/TextTable.h"

#include <QMap>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// Builds the scan on the first call only, in a function-local static, and hands back a reference
// to it. The loops below call uses() once for cbegin() and again for each cend() check, and
// comparing those iterators is only valid because every call returns the same object. Returning a
// reference is likewise only valid because found outlives the call. The language guarantees that
// its first initialization happens once, even if tests ran on several threads.
const textuses::Uses& uses()
{
    // The scan starts at the source root given by testsupport::sourceDir(). Of its result, this
    // file uses places and unresolved. places is keyed by text number and holds a list of place
    // strings for each number. unresolved is a list of strings that must stay empty.
    static const textuses::Uses found = textuses::scanKeelbook(testsupport::sourceDir());
    return found;
}

} // namespace

// Fails when the code uses a number that has no row in keelbook.tsv. Rows that no code uses are
// not reported here, because only the numbers the scan found are looked up in the table.
TEST(TextNumbers, EveryNumberUsedHasARow)
{
    // The same root as the scan, so the table and the code it is checked against come from one
    // tree.
    const QString root = testsupport::sourceDir();
    QString error;
    const auto table = kbdata::readTextTable(root + "/resources/texts/keelbook.tsv", &error);
    // ASSERT rather than EXPECT: with an unread table, known would stay empty and every used
    // number would be reported as missing. That would hide the real cause, which is printed here
    // as the failure message, behind a long list.
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // Only the ids matter here. Two rows with one id collapse into one entry, so this test neither
    // notices duplicates nor checks which wording either row carries.
    QSet<int> known;
    for (const auto& r : table.rows)
        known.insert(r.id);

    // Each missing number becomes one entry: the number, followed by its places in parentheses.
    // For example, a number 999 used at places p and q reads 999 (p, q).
    QStringList missing;
    for (auto it = uses().places.cbegin(); it != uses().places.cend(); ++it)
        if (!known.contains(it.key()))
            missing << QString("%1 (%2)").arg(it.key()).arg(it.value().join(", "));
    // All missing numbers go into a single failure, separated by semicolons, so one run names
    // every number to add instead of stopping at the first.
    EXPECT_TRUE(missing.isEmpty()) << "texts without a row: " << missing.join("; ").toStdString();
}

namespace {

// Every text number the code shows from more than one source file, with those
// files. Its wording in resources/texts/keelbook.tsv was chosen to read right
// in each of them (a caption, a column heading, a message, a title, a printed
// label); where no one wording served two places, one of them was given a
// number of its own instead. A new place for a number fails below until its
// wording has been read there and the place is added here.
struct SharedText {
    // The text number, matched against the keys of the scan's places map.
    int number;
    // Paths relative to the source root, in the form the scan gives before the first colon of a
    // place. The order is free, because both sides are sorted before comparing, and repeated
    // blanks are skipped when splitting.
    const char* files; // separated by blanks
};
// clang-format off
const SharedText kSharedTexts[] = {
    {101, "places/GearFrm.cpp printing/PrintFrm_Column.cpp"},
    {104, "dive/DiveFrm_Panels.cpp places/LocationFrm_AddDelete.cpp"},
    {108, "dive/DiveFrm_Panels.cpp places/LocationFrm_AddDelete.cpp"},
    {109, "people/PersonGrid.cpp printing/PrintPersonalModule.cpp"},
    {110, "people/PersonGrid.cpp printing/PrintPersonalModule.cpp"},
    {115, "people/PersonGrid.cpp printing/PrintPersonalModule.cpp"},
    {117, "places/LocationFrm.cpp places/LocationLogic.cpp printing/PrintFrm_Page2.cpp"},
    {120, "dive/DiveFrm_Panels.cpp places/LocationFrm_AddDelete.cpp"},
    {121, "dive/DiveFrm_Panels.cpp places/LocationFrm_AddDelete.cpp"},
    {123, "export/DelimiterOption_Report.cpp printing/PrintDetailsModule.cpp"},
    {124, "dcsettings/DCFrm.cpp dive/DiveFrm_Settings.cpp printing/PrintFrm_Column.cpp"},
    {125, "dive/DiveFrm.cpp dive/DiveFrm_Check.cpp printing/PrintDetailsModule.cpp printing/PrintFrm_Column.cpp"},
    {126, "dcsettings/DCFrm.cpp dive/DiveFrm_Settings.cpp printing/PrintFrm_Column.cpp"},
    {130, "queries/HistoryFrm.cpp queries/QueriesFrm.cpp"},
    {131, "people/PersonGrid.cpp printing/PrintPersonalModule.cpp"},
    {135, "export/DelimiterOption.cpp people/AddDiveOption.cpp printing/PrintOption.cpp"},
    {136, "people/BuddiesFrm.cpp queries/QueriesFrm.cpp"},
    {140, "people/PersonGrid.cpp places/LocationFrm.cpp printing/PrintPersonalModule.cpp"},
    {141, "devicelink/CommFrm.cpp import/ImportDataFrm.cpp import/ImportDataFrm_Merge.cpp places/CylinderFrm.cpp"},
    {142, "queries/HistoryFrm.cpp queries/QueriesFrm.cpp"},
    {145, "people/PersonGrid.cpp printing/PrintPersonalModule.cpp shell/MDI_MainFrm.cpp"},
    {146, "dcsettings/DCFrm.cpp dive/DiveFrm_Settings.cpp printing/PrintFrm_Column.cpp"},
    {150, "devicelink/CommFrm.cpp devicelink/legacy/CommFrm_Legacy.cpp"},
    {156, "devicelink/CommFrm_Save.cpp import/ImportDataFrm_Merge.cpp import/ImportDataFrm_Older.cpp"},
    {165, "people/PersonGrid.cpp places/LocationFrm.cpp printing/PrintPersonalModule.cpp"},
    {166, "import/ImportDataFrm_Older.cpp shell/MDI_MainFrm_LogFiles.cpp shell/MDI_MainFrm_Startup.cpp"},
    {168, "people/BuddiesFrm.cpp printing/PrintFrm_Page2.cpp queries/QueriesFrm.cpp"},
    {170, "places/LocationFrm.cpp printing/PrintFrm_Page2.cpp"},
    {171, "dive/DiveFrm.cpp export/DelimiterOption_Report.cpp places/CylinderFrm.cpp printing/PrintDetailsModule.cpp printing/PrintFrm_Column.cpp"},
    {172, "dcsettings/DCFrm.cpp dive/DiveFrm.cpp dive/DivesListingFrm.cpp export/DelimiterOption.cpp logdb/MDI_Module_Views.cpp people/LicensesFrm.cpp printing/PrintDivesListModule.cpp printing/PrintPersonalModule.cpp queries/QueriesFrm.cpp"},
    {173, "places/CylinderFrm.cpp places/GearFrm.cpp places/GearFrm_AddDelete.cpp places/LocationFrm.cpp places/LocationFrm_AddDelete.cpp"},
    {177, "export/DelimiterOption_Report.cpp profile/DetailsFrm.cpp"},
    {178, "common/Global_Functions_ValueTexts.cpp dive/DiveFrm.cpp printing/PrintDetailsModule.cpp printing/PrintDivesListModule.cpp printing/PrintFrm_Column.cpp profile/ProfileSamples.cpp queries/QueriesFrm.cpp"},
    {179, "printing/PrintDetailsModule.cpp printing/PrintDivesListModule.cpp printing/PrintFrm_Column.cpp"},
    {181, "queries/HistoryFrm.cpp queries/QueriesFrm.cpp"},
    {182, "dive/DiveFrm.cpp dive/DiveFrm_Panels.cpp people/BuddiesFrm.cpp people/LicensesFrm.cpp places/CylinderFrm.cpp places/GearFrm.cpp places/LocationFrm.cpp places/LocationFrm_AddDelete.cpp"},
    {184, "shell/MDI_MainFrm.cpp shell/MDI_MainFrm_Dives.cpp"},
    {185, "shell/MDI_MainFrm.cpp shell/MDI_MainFrm_Dives.cpp"},
    {186, "dive/DiveFrm_Panels.cpp places/LocationFrm_AddDelete.cpp"},
    {188, "dive/DiveFrm_Panels.cpp places/LocationFrm_AddDelete.cpp"},
    {194, "export/DelimiterOption_Report.cpp printing/PrintDetailsModule.cpp printing/PrintFrm.cpp profile/DetailsFrm.cpp profile/ProfileGraph.cpp"},
    {195, "places/LocationFrm.cpp printing/PrintFrm_Page2.cpp"},
    {196, "dive/DiveFrm.cpp shell/MDI_MainFrm.cpp"},
    {197, "places/LocationFrm.cpp printing/PrintFrm_Page2.cpp"},
    {198, "dcsettings/DCFrm.cpp shell/MDI_MainFrm.cpp"},
    {200, "printing/PrintFrm_Column.cpp shell/MDI_MainFrm.cpp"},
    {203, "dive/DiveFrm.cpp export/DelimiterOption_Report.cpp printing/PrintDetailsModule.cpp printing/PrintFrm_Column.cpp"},
    {204, "printing/PrintDetailsModule.cpp printing/PrintFrm_Column.cpp"},
    {205, "printing/PrintDetailsModule.cpp printing/PrintOption.cpp profile/DetailsFrm.cpp shell/MDI_MainFrm.cpp"},
    {210, "people/PersonalFrm.cpp shell/MDI_MainFrm.cpp"},
    {212, "devicelink/CommFrm.cpp devicelink/CommFrm_Settings.cpp dive/DiveFrm.cpp dive/DivesListingFrm.cpp export/DelimiterOption_Report.cpp printing/PrintDetailsModule.cpp printing/PrintDivesListModule.cpp printing/PrintFrm_Column.cpp profile/ProfileGraph.cpp queries/QueriesFrm.cpp"},
    {216, "dcsettings/DCFrm.cpp dive/DiveFrm_Settings.cpp export/DelimiterOption_Report.cpp printing/PrintDetailsModule.cpp printing/PrintFrm_Column.cpp profile/ProfileGraph.cpp"},
    {217, "dive/DiveFrm.cpp dive/DivesListingFrm.cpp logdb/MDI_Module_Views.cpp places/LocationFrm.cpp printing/PrintDetailsModule.cpp printing/PrintDivesListModule.cpp printing/PrintFrm_Column.cpp queries/QueriesFrm.cpp"},
    {218, "dive/DiveFrm.cpp export/DelimiterOption_Report.cpp printing/PrintDetailsModule.cpp printing/PrintDivesListModule.cpp printing/PrintFrm_Column.cpp queries/QueriesFrm.cpp"},
    {219, "dive/DiveFrm_Panels.cpp places/LocationFrm_AddDelete.cpp"},
    {222, "places/LocationFrm.cpp printing/PrintFrm_Page2.cpp queries/QueriesFrm.cpp"},
    {226, "printing/PrintDetailsModule.cpp printing/PrintFrm_Column.cpp"},
    {227, "printing/PrintDivesListModule.cpp printing/PrintOption.cpp"},
    {233, "devicelink/CommFrm_Settings.cpp devicelink/CommLink.cpp"},
    {243, "dcsettings/DCFrm.cpp export/DelimiterOption_Report.cpp profile/DetailsFrm.cpp profile/ProfileSamples.cpp queries/HistoryFrm.cpp"},
    {245, "dcsettings/DCFrm.cpp export/DelimiterOption_Report.cpp printing/PrintDetailsModule.cpp"},
    {247, "people/PersonGrid.cpp printing/PrintPersonalModule.cpp"},
    {249, "dcsettings/DCFrm.cpp dive/DiveFrm.cpp dive/DiveFrm_Settings.cpp export/DelimiterOption_Report.cpp printing/PrintDetailsModule.cpp printing/PrintFrm_Column.cpp"},
    {254, "dive/DiveFrm_Panels.cpp places/LocationFrm_AddDelete.cpp"},
    {255, "dive/DiveFrm_Panels.cpp places/LocationFrm_AddDelete.cpp"},
    {263, "import/ImportDataFrm_Older.cpp shell/MDI_MainFrm_LogFiles.cpp"},
    {280, "common/base/Global_Functions_Faults.cpp dcsettings/DCFrm.cpp devicelink/CommFrm.cpp devicelink/CommFrm_Save.cpp devicelink/CommFrm_Settings.cpp devicelink/CommLink.cpp devicelink/legacy/CommFrm_Legacy.cpp devicelink/legacy/CommFrm_LegacyStore.cpp dive/DiveFrm_Panels.cpp dive/DiveFrm_Settings.cpp import/DL7Import.cpp import/ImportDataFrm_Merge.cpp import/ImportDataFrm_Older.cpp logdb/DBUpdate.cpp logdb/MDI_Module_Numbering.cpp people/BuddiesFrm.cpp places/GearFrm.cpp places/GearFrm_AddDelete.cpp places/LocationFrm.cpp places/LocationFrm_AddDelete.cpp profile/DetailsFrm.cpp shell/MDI_MainFrm_Dives.cpp shell/MDI_MainFrm_LogFiles.cpp"},
    {282, "import/ImportDataFrm_Older.cpp shell/MDI_MainFrm_LogFiles.cpp"},
    {288, "dive/DiveFrm_Panels.cpp places/LocationFrm_AddDelete.cpp"},
    {290, "dive/DiveFrm_Panels.cpp places/LocationFrm_AddDelete.cpp"},
    {291, "import/DL7Import.cpp import/ImportDataFrm_Older.cpp"},
    {300, "import/ImportDataFrm_Merge.cpp logdb/DBUpdate.cpp"},
    {304, "devicelink/CommFrm_Settings.cpp devicelink/legacy/CommFrm_LegacyStore.cpp"},
    {309, "queries/HistoryFrm.cpp queries/QueriesFrm.cpp"},
    {315, "places/GearFrm.cpp places/GearFrm_AddDelete.cpp printing/PrintFrm_Column.cpp"},
    {316, "dcsettings/DCFrm.cpp printing/PrintDetailsModule.cpp printing/PrintFrm_Column.cpp"},
    {323, "dcsettings/DCFrm.cpp devicelink/CommFrm.cpp dive/DivesListingFrm.cpp export/DelimiterOption_Report.cpp printing/PrintDetailsModule.cpp printing/PrintDivesListModule.cpp printing/PrintFrm_Column.cpp queries/QueriesFrm.cpp queries/QueryBuilder.cpp"},
    {330, "dive/DiveFrm.cpp dive/DivesListingFrm.cpp export/DelimiterOption_Report.cpp printing/PrintDivesListModule.cpp printing/PrintFrm_Column.cpp profile/ProfileGraph.cpp queries/QueryBuilder.cpp"},
    {331, "places/GearFrm.cpp places/GearFrm_AddDelete.cpp printing/PrintFrm_Column.cpp"},
    {332, "common/Global_Functions_ValueTexts.cpp devicelink/CommFrm.cpp printing/PrintDetailsModule.cpp queries/QueriesFrm.cpp"},
    {333, "places/GearFrm_AddDelete.cpp shell/MDI_MainFrm.cpp"},
    {334, "places/GearFrm.cpp printing/PrintFrm_Column.cpp"},
    {336, "places/GearFrm.cpp places/GearFrm_AddDelete.cpp printing/PrintFrm_Column.cpp"},
    {338, "devicelink/CommLink.cpp devicelink/legacy/CommFrm_Legacy.cpp"},
    {339, "devicelink/CommFrm.cpp shell/MDI_MainFrm.cpp"},
    {341, "places/LocationFrm.cpp printing/PrintFrm_Page2.cpp"},
    {342, "queries/HistoryFrm.cpp shell/MDI_MainFrm.cpp"},
    {343, "places/GearFrm.cpp places/GearFrm_AddDelete.cpp printing/PrintFrm_Column.cpp"},
    {347, "common/Global_Functions_ValueTexts.cpp dcsettings/DCFrm.cpp dive/DiveFrm_Settings.cpp places/CylinderFrm.cpp shell/MDI_MainFrm.cpp"},
    {348, "import/DL7Import.cpp import/ImportDataFrm.cpp import/ImportDataFrm_Older.cpp shell/MDI_MainFrm.cpp"},
    {353, "people/PersonGrid.cpp printing/PrintPersonalModule.cpp"},
    {354, "places/GearFrm.cpp printing/PrintFrm_Column.cpp"},
    {358, "import/ImportDataFrm.cpp import/ImportDataFrm_Older.cpp"},
    {359, "shell/MDI_MainFrm_LogFiles.cpp shell/MDI_MainFrm_Startup.cpp"},
    {365, "import/ImportDataFrm.cpp import/ImportDataFrm_Merge.cpp import/ImportDataFrm_Older.cpp"},
    {375, "dive/DiveFrm.cpp dive/DivesListingFrm.cpp export/DelimiterOption.cpp export/DelimiterOption_Report.cpp printing/PrintDivesListModule.cpp queries/QueriesFrm.cpp"},
    {376, "printing/PrintDetailsModule.cpp printing/PrintFrm_Column.cpp"},
    {379, "export/DelimiterOption_Report.cpp printing/PrintDetailsModule.cpp profile/DetailsFrm.cpp"},
    {380, "export/DelimiterOption_Report.cpp printing/PrintDetailsModule.cpp profile/ProfileSamples.cpp"},
    {382, "dive/DiveFrm.cpp dive/DivesListingFrm.cpp logdb/MDI_Module_Views.cpp places/LocationFrm.cpp printing/PrintDetailsModule.cpp printing/PrintDivesListModule.cpp printing/PrintFrm_Column.cpp printing/PrintFrm_Page2.cpp queries/QueriesFrm.cpp shell/MDI_MainFrm.cpp"},
    {383, "dive/DiveFrm_Panels.cpp places/LocationFrm_AddDelete.cpp"},
    {384, "dive/DiveFrm_Panels.cpp places/LocationFrm_AddDelete.cpp"},
    {387, "queries/HistoryFrm.cpp queries/QueriesFrm.cpp"},
    {388, "export/DelimiterOption_Report.cpp printing/PrintDetailsModule.cpp profile/ProfileSamples.cpp"},
    {390, "dive/DiveFrm.cpp export/DelimiterOption_Report.cpp printing/PrintDetailsModule.cpp printing/PrintFrm_Column.cpp queries/QueriesFrm.cpp"},
    {394, "places/GearFrm.cpp places/GearFrm_AddDelete.cpp printing/PrintFrm_Column.cpp"},
    {396, "dive/DiveFrm_Settings.cpp printing/PrintFrm_Column.cpp"},
    {397, "dcsettings/DCFrm.cpp dive/DiveFrm.cpp dive/DiveFrm_Check.cpp dive/DiveFrm_Settings.cpp export/DelimiterOption_Report.cpp printing/PrintDetailsModule.cpp printing/PrintDivesListModule.cpp printing/PrintFrm_Column.cpp queries/QueriesFrm.cpp"},
    {400, "dcsettings/DCFrm.cpp dive/DiveFrm_Settings.cpp printing/PrintFrm_Column.cpp"},
    {401, "people/PersonGrid.cpp printing/PrintPersonalModule.cpp"},
    {402, "dive/DiveFrm.cpp printing/PrintFrm_Page2.cpp"},
    {405, "common/Global_Functions_ValueTexts.cpp dcsettings/DCFrm.cpp dive/DiveFrm_Settings.cpp places/CylinderFrm.cpp shell/MDI_MainFrm.cpp"},
    {407, "dive/DiveFrm.cpp export/DelimiterOption_Report.cpp printing/PrintDetailsModule.cpp printing/PrintDivesListModule.cpp printing/PrintFrm_Column.cpp printing/PrintFrm_Page2.cpp queries/QueriesFrm.cpp"},
    {409, "dive/DiveFrm_Check.cpp printing/PrintDetailsModule.cpp printing/PrintFrm.cpp printing/PrintFrm_Column.cpp profile/ProfileGraph.cpp"},
    {411, "dcsettings/DCFrm.cpp logdb/MDI_Module_Views.cpp"},
    {414, "people/PersonGrid.cpp places/CylinderFrm.cpp places/GearFrm.cpp printing/PrintFrm_Column.cpp printing/PrintPersonalModule.cpp"},
    {424, "common/Global_Functions_ValueTexts.cpp dive/DiveFrm.cpp printing/PrintDetailsModule.cpp printing/PrintDivesListModule.cpp printing/PrintFrm_Column.cpp queries/QueriesFrm.cpp"},
    {425, "printing/PrintDetailsModule.cpp printing/PrintDivesListModule.cpp printing/PrintFrm_Column.cpp"},
    {429, "devicelink/CommFrm.cpp devicelink/legacy/CommFrm_Legacy.cpp"},
    {435, "devicelink/CommFrm.cpp printing/PrintDetailsModule.cpp queries/QueriesFrm.cpp"},
    {439, "common/Global_Functions_ValueTexts.cpp dcsettings/DCFrm.cpp dive/DiveFrm.cpp dive/DiveFrm_Settings.cpp printing/PrintFrm.cpp printing/PrintFrm_Column.cpp"},
    {440, "people/AddDiveOption.cpp printing/PrintOption.cpp shell/KindlerOptFrm.cpp shell/frmAbout.cpp"},
    {441, "common/Global_Functions_ValueTexts.cpp dcsettings/DCFrm.cpp dive/DiveFrm.cpp printing/PrintFrm.cpp"},
    {444, "shell/MDI_MainFrm_LogFiles.cpp shell/MDI_MainFrm_Startup.cpp"},
    {445, "places/LocationFrm.cpp printing/PrintFrm_Page2.cpp queries/QueriesFrm.cpp"},
    {446, "places/GearFrm.cpp printing/PrintFrm_Column.cpp"},
    {448, "printing/PrintDetailsModule.cpp printing/PrintDivesListModule.cpp printing/PrintFrm.cpp"},
    {451, "dive/DiveFrm.cpp export/DelimiterOption_Report.cpp printing/PrintDetailsModule.cpp printing/PrintFrm_Column.cpp"},
    {452, "devicelink/CommFrm.cpp devicelink/CommFrm_Settings.cpp devicelink/legacy/CommFrm_Legacy.cpp dive/DiveFrm.cpp dive/DivesListingFrm.cpp export/DelimiterOption.cpp export/DelimiterOption_Report.cpp printing/PrintDetailsModule.cpp printing/PrintFrm_Column.cpp queries/QueriesFrm.cpp"},
    {453, "dive/DiveFrm.cpp dive/DivesListingFrm.cpp export/DelimiterOption.cpp export/DelimiterOption_Report.cpp printing/PrintDivesListModule.cpp profile/ProfileGraph.cpp queries/QueriesFrm.cpp"},
    {454, "dive/DiveFrm.cpp export/DelimiterOption_Report.cpp printing/PrintDetailsModule.cpp printing/PrintFrm_Column.cpp"},
    {456, "dive/DiveFrm.cpp export/DelimiterOption_Report.cpp"},
    {457, "people/PersonalFrm.cpp printing/PrintOption.cpp shell/MDI_MainFrm.cpp"},
    {458, "people/PersonGrid.cpp printing/PrintPersonalModule.cpp"},
    {459, "people/PersonGrid.cpp printing/PrintPersonalModule.cpp"},
    {462, "people/PersonGrid.cpp printing/PrintPersonalModule.cpp"},
    {470, "export/DelimiterOption_Report.cpp printing/PrintDetailsModule.cpp profile/DetailsFrm.cpp"},
    {479, "printing/PrintDetailsModule.cpp printing/PrintFrm_Column.cpp"},
    {482, "queries/QueriesFrm.cpp shell/MDI_MainFrm.cpp"},
    {486, "devicelink/CommFrm.cpp shell/MDI_MainFrm.cpp"},
    {493, "places/GearFrm.cpp places/GearFrm_AddDelete.cpp printing/PrintFrm_Column.cpp"},
    {495, "places/LocationFrm.cpp printing/PrintFrm_Page2.cpp"},
    {496, "shell/MDI_MainFrm.cpp shell/MDI_MainFrm_LogFiles.cpp"},
    {499, "devicelink/CommFrm_Settings.cpp devicelink/legacy/CommFrm_Legacy.cpp"},
    {500, "devicelink/CommFrm_Settings.cpp devicelink/legacy/CommFrm_Legacy.cpp"},
    {501, "devicelink/CommFrm_Settings.cpp devicelink/legacy/CommFrm_Legacy.cpp"},
    {507, "dcsettings/DCFrm.cpp printing/PrintFrm_Column.cpp"},
    {509, "places/CylinderFrm.cpp shell/MDI_MainFrm.cpp"},
    {512, "devicelink/CommFrm.cpp devicelink/CommFrm_Save.cpp"},
    {514, "devicelink/CommFrm.cpp shell/MDI_MainFrm.cpp"},
    {518, "printing/PrintDetailsModule.cpp printing/PrintFrm.cpp profile/ProfileGraph.cpp profile/ProfileSamples.cpp"},
    {519, "devicelink/CommFrm.cpp export/DelimiterOption.cpp"},
    {523, "dcsettings/DCFrm.cpp printing/PrintDivesListModule.cpp"},
    {527, "devicelink/CommLink.cpp devicelink/legacy/CommFrm_LegacyStore.cpp"},
    {528, "devicelink/CommLink.cpp devicelink/legacy/CommFrm_LegacyStore.cpp"},
    {531, "queries/HistoryFrm.cpp queries/QueriesFrm.cpp"},
    {532, "dive/DiveFrm_Panels.cpp places/LocationFrm_AddDelete.cpp"},
    {534, "places/GearFrm.cpp places/GearFrm_AddDelete.cpp printing/PrintFrm_Column.cpp"},
    {536, "dive/DiveFrm.cpp export/DelimiterOption_Report.cpp printing/PrintDetailsModule.cpp printing/PrintFrm_Column.cpp"},
    {539, "devicelink/CommLink.cpp devicelink/legacy/CommFrm_Legacy.cpp"},
    {540, "people/PersonGrid.cpp places/LocationFrm.cpp printing/PrintPersonalModule.cpp"},
    {542, "devicelink/CommFrm_Save.cpp devicelink/legacy/CommFrm_Legacy.cpp"},
    {543, "devicelink/CommFrm_Save.cpp devicelink/legacy/CommFrm_Legacy.cpp"},
    {544, "devicelink/CommFrm.cpp devicelink/legacy/CommFrm_Legacy.cpp"},
    {545, "export/DelimiterOption_Report.cpp printing/PrintDetailsModule.cpp profile/DetailsFrm.cpp"},
    {546, "places/GearFrm.cpp places/GearFrm_AddDelete.cpp printing/PrintFrm_Column.cpp"},
    {547, "places/LocationFrm.cpp printing/PrintFrm_Page2.cpp"},
    {548, "places/LocationFrm.cpp printing/PrintFrm_Page2.cpp"},
    {550, "export/DelimiterOption_Report.cpp printing/PrintDivesListModule.cpp"},
    {551, "places/LocationFrm.cpp printing/PrintFrm_Page2.cpp"},
    {552, "places/LocationFrm.cpp printing/PrintFrm_Page2.cpp"},
    {553, "printing/PrintDetailsModule.cpp profile/ProfileSamples.cpp"},
    {554, "printing/PrintDetailsModule.cpp profile/ProfileSamples.cpp"},
    {555, "people/BuddiesFrm.cpp printing/PrintFrm_Page2.cpp shell/MDI_MainFrm.cpp"},
    {560, "dive/DiveFrm.cpp dive/DiveFrm_Check.cpp export/DelimiterOption_Report.cpp printing/PrintDetailsModule.cpp profile/DetailsFrm.cpp profile/ProfileSamples.cpp"},
    {566, "export/DelimiterOption_Report.cpp places/LocationFrm.cpp printing/PrintDetailsModule.cpp printing/PrintFrm_Page2.cpp"},
    {576, "places/LocationFrm.cpp printing/PrintFrm_Page2.cpp"},
    {577, "dive/DiveFrm_Settings.cpp printing/PrintFrm_Column.cpp"},
    {579, "devicelink/CommLink.cpp devicelink/legacy/CommFrm_Legacy.cpp"},
    {580, "dive/DiveFrm_Settings.cpp printing/PrintFrm_Column.cpp"},
    {581, "dive/DiveFrm.cpp people/BuddiesFrm.cpp people/LicensesFrm.cpp places/GearFrm.cpp places/LocationFrm.cpp"},
    {582, "devicelink/CommFrm.cpp devicelink/legacy/CommFrm_Legacy.cpp"},
    {583, "devicelink/CommFrm.cpp devicelink/legacy/CommFrm_Legacy.cpp"},
    {587, "dcsettings/DCFrm.cpp dive/DiveFrm_Settings.cpp printing/PrintFrm_Column.cpp"},
    {589, "dcsettings/DCFrm.cpp dive/DiveFrm_Settings.cpp places/CylinderFrm.cpp printing/PrintFrm_Column.cpp shell/MDI_MainFrm.cpp"},
    {591, "devicelink/CommFrm_Settings.cpp devicelink/CommLink.cpp"},
    {592, "devicelink/CommLink.cpp devicelink/legacy/CommFrm_Legacy.cpp"},
    {593, "devicelink/CommLink.cpp devicelink/legacy/CommFrm_Legacy.cpp"},
    {596, "dive/DiveFrm.cpp printing/PrintFrm_Column.cpp"},
    {601, "common/Global_Functions_ValueTexts.cpp dive/DiveFrm.cpp printing/PrintDetailsModule.cpp profile/ProfileSamples.cpp queries/QueriesFrm.cpp"},
    {602, "places/LocationFrm.cpp printing/PrintFrm_Page2.cpp"},
    {604, "queries/HistoryFrm.cpp queries/QueriesFrm.cpp"},
    {605, "common/base/Global_Functions_Dates.cpp dcsettings/DCFrm.cpp devicelink/CommFrm.cpp devicelink/legacy/CommFrm_Legacy.cpp dive/DiveFrm_Check.cpp dive/DiveFrm_Fields.cpp dive/DiveFrm_Panels.cpp import/ImportDataFrm.cpp import/ImportDataFrm_Older.cpp logdb/MDI_Module_Views.cpp places/LocationFrm_AddDelete.cpp shell/MDI_MainFrm_LogFiles.cpp shell/MDI_MainFrm_Startup.cpp"},
    {609, "places/GearFrm.cpp printing/PrintFrm_Column.cpp"},
    {610, "dive/DiveFrm.cpp export/DelimiterOption_Report.cpp places/CylinderFrm.cpp printing/PrintDetailsModule.cpp printing/PrintFrm_Column.cpp"},
    {611, "queries/HistoryFrm.cpp queries/QueriesFrm.cpp"},
    {613, "devicelink/CommFrm_Settings.cpp devicelink/legacy/CommFrm_LegacyStore.cpp"},
    {615, "devicelink/CommFrm_Settings.cpp devicelink/legacy/CommFrm_LegacyStore.cpp"},
    {618, "people/PersonGrid.cpp printing/PrintPersonalModule.cpp"},
    {621, "people/BuddiesFrm.cpp queries/QueriesFrm.cpp"},
    {622, "shell/MDI_MainFrm.cpp shell/frmAbout.cpp"},
    {624, "export/DelimiterOption_Report.cpp queries/QueriesFrm.cpp"},
    {625, "dive/DiveFrm.cpp dive/DiveFrm_Check.cpp export/DelimiterOption_Report.cpp printing/PrintFrm_Column.cpp"},
    {627, "dive/DiveFrm.cpp dive/DivesListingFrm.cpp export/DelimiterOption_Report.cpp places/LocationFrm.cpp printing/PrintDetailsModule.cpp printing/PrintDivesListModule.cpp printing/PrintFrm_Column.cpp printing/PrintFrm_Page2.cpp"},
    {628, "dive/DiveFrm.cpp export/DelimiterOption_Report.cpp printing/PrintDetailsModule.cpp printing/PrintFrm_Column.cpp"},
    {629, "export/DelimiterOption_Report.cpp printing/PrintDetailsModule.cpp printing/PrintFrm_Column.cpp"},
    {631, "dive/DiveFrm.cpp dive/DivesListingFrm.cpp export/DelimiterOption_Report.cpp printing/PrintDivesListModule.cpp printing/PrintFrm_Column.cpp profile/ProfileGraph.cpp queries/QueryBuilder.cpp"},
    {632, "export/DelimiterOption_Report.cpp printing/PrintDetailsModule.cpp printing/PrintFrm_Column.cpp queries/QueriesFrm.cpp"},
    {633, "common/Global_Functions_Models.cpp dive/DivesListingFrm.cpp export/DelimiterOption.cpp export/DelimiterOption_Report.cpp printing/PrintDetailsModule.cpp printing/PrintFrm_Column.cpp profile/DetailsFrm.cpp profile/ProfileSamples.cpp queries/QueryBuilder.cpp"},
    {639, "dive/DiveFrm.cpp dive/DiveFrm_Panels.cpp people/BuddiesFrm.cpp people/LicensesFrm.cpp places/CylinderFrm.cpp places/GearFrm.cpp places/LocationFrm.cpp"},
    {658, "devicelink/CommFrm.cpp export/DelimiterOption.cpp queries/QueriesFrm.cpp"},
    {660, "devicelink/CommFrm.cpp export/DelimiterOption.cpp"},
    {661, "devicelink/CommFrm.cpp devicelink/legacy/CommFrm_Legacy.cpp"},
    {662, "devicelink/CommFrm.cpp devicelink/legacy/CommFrm_Legacy.cpp"},
    {663, "devicelink/CommFrm.cpp devicelink/legacy/CommFrm_Legacy.cpp"},
    {664, "dcsettings/DCFrm.cpp dive/DivesListingFrm.cpp logdb/MDI_Module_Views.cpp printing/PrintDivesListModule.cpp queries/QueriesFrm.cpp"},
    {666, "dcsettings/DCFrm.cpp export/DelimiterOption.cpp"},
    {667, "dive/DiveFrm.cpp dive/DiveFrm_Settings.cpp export/DelimiterOption_Report.cpp printing/PrintDetailsModule.cpp printing/PrintDivesListModule.cpp printing/PrintFrm.cpp printing/PrintFrm_Column.cpp profile/ProfileGraph.cpp profile/ProfileSamples.cpp"},
    {668, "dcsettings/DCFrm.cpp dive/DiveFrm_Settings.cpp"},
    {669, "dcsettings/DCFrm.cpp dive/DiveFrm_Settings.cpp printing/PrintFrm_Column.cpp"},
    {670, "dcsettings/DCFrm.cpp dive/DiveFrm_Settings.cpp"},
    {671, "dcsettings/DCFrm.cpp dive/DiveFrm_Settings.cpp printing/PrintFrm_Column.cpp"},
    {675, "dcsettings/DCFrm.cpp printing/PrintFrm_Column.cpp"},
    {676, "dcsettings/DCFrm.cpp printing/PrintFrm_Column.cpp"},
    {688, "dive/DiveFrm.cpp profile/ProfileGraph.cpp"},
    {689, "dive/DiveFrm_Settings.cpp printing/PrintFrm_Column.cpp"},
    {690, "dive/DiveFrm_Settings.cpp printing/PrintFrm_Column.cpp"},
    {691, "dive/DiveFrm_Settings.cpp printing/PrintFrm_Column.cpp"},
    {692, "dive/DiveFrm_Settings.cpp printing/PrintFrm_Column.cpp"},
    {696, "places/GearFrm.cpp places/GearFrm_AddDelete.cpp printing/PrintFrm_Column.cpp"},
    {697, "places/GearFrm.cpp places/GearFrm_AddDelete.cpp printing/PrintFrm_Column.cpp"},
    {698, "places/GearFrm.cpp places/GearFrm_AddDelete.cpp printing/PrintFrm_Column.cpp"},
    {699, "dive/DiveFrm.cpp printing/PrintDetailsModule.cpp printing/PrintFrm_Column.cpp"},
    {710, "people/PersonGrid.cpp people/PersonalFrm.cpp printing/PrintPersonalModule.cpp"},
    {712, "printing/PrintDetailsModule.cpp printing/PrintFrm_Column.cpp"},
    {714, "printing/PrintFrm_Column.cpp printing/PrintFrm_Page2.cpp"},
    {735, "profile/DetailsFrm.cpp profile/ProfileSamples.cpp"},
    {738, "dive/DiveFrm.cpp places/CylinderFrm.cpp"},
    {749, "common/Global_Functions_ValueTexts.cpp dive/DiveFrm_Load.cpp export/DelimiterOption_Report.cpp printing/PrintFrm_Column.cpp"},
    {755, "people/PersonGrid.cpp printing/PrintPersonalModule.cpp"},
    {756, "people/LicensesFrm.cpp printing/PrintPersonalModule.cpp"},
    {757, "people/LicensesFrm.cpp printing/PrintPersonalModule.cpp"},
    {758, "people/LicensesFrm.cpp printing/PrintPersonalModule.cpp"},
    {759, "people/LicensesFrm.cpp printing/PrintPersonalModule.cpp"},
    {776, "dcsettings/DCFrm.cpp dive/DiveFrm_Settings.cpp"},
    {778, "dcsettings/DCFrm.cpp dive/DiveFrm_Settings.cpp"},
    {779, "common/Global_Functions_ValueTexts.cpp dcsettings/DCFrm.cpp"},
    {780, "common/Global_Functions_ValueTexts.cpp dcsettings/DCFrm.cpp"},
    {791, "dive/DiveFrm.cpp export/DelimiterOption_Report.cpp printing/PrintDetailsModule.cpp printing/PrintFrm_Column.cpp"},
    {810, "dcsettings/DCFrm.cpp dive/DiveFrm_Settings.cpp"},
    {825, "printing/PrintDetailsModule.cpp profile/ProfileSamples.cpp"},
    {9101, "import/ImportDataFrm_Older.cpp shell/MDI_MainFrm_LogFiles.cpp"},
    {9126, "shell/MDI_MainFrm_LogFiles.cpp shell/MDI_MainFrm_Startup.cpp"},
    {9202, "dive/DiveFrm_Check.cpp dive/DiveFrm_Fields.cpp"},
    {9400, "devicelink/CommLink.cpp devicelink/legacy/CommFrm_Legacy.cpp"},
};
// clang-format on

QMap<int, QStringList> sharedFiles()
{
    // Maps each number whose places lie in at least two different files to those files, sorted and
    // without repeats. Numbers used from one file only are left out, since they need no entry in
    // kSharedTexts.
    QMap<int, QStringList> shared;
    for (auto it = uses().places.cbegin(); it != uses().places.cend(); ++it) {
        // Rebuilt for each number, so the files of one number never carry over into the next.
        QStringList files;
        for (const QString& place : it.value()) {
            // A place's file is its text up to the first colon. A place written as
            // places/GearFrm.cpp:rest gives places/GearFrm.cpp, and a place with no colon is used
            // whole.
            const QString file = place.section(u':', 0, 0);
            if (!files.contains(file)) files << file;
        }
        // QStringList equality compares element by element in order, so this list and the listed
        // one are both sorted before the test compares them.
        files.sort();
        // A number whose place list is empty has no files and never enters shared either.
        if (files.size() > 1) shared.insert(it.key(), files);
    }
    return shared;
}

} // namespace

// Compares in both directions: every shared number found must be listed with exactly its files,
// and every listed number must still be shared. Both kinds of mismatch are gathered into one
// message instead of stopping at the first.
TEST(TextNumbers, EveryNumberShownInSeveralPlacesIsListedWithItsPlaces)
{
    QMap<int, QStringList> listed;
    // Turns the table into the same shape sharedFiles() returns, a map from number to sorted file
    // list, so the two maps can be compared entry by entry.
    for (const SharedText& s : kSharedTexts) {
        // SkipEmptyParts drops the empty pieces that a doubled or trailing blank would give, so
        // "a.cpp  b.cpp" still yields two files.
        QStringList files = QString::fromLatin1(s.files).split(u' ', Qt::SkipEmptyParts);
        files.sort();
        // A number given twice in kSharedTexts keeps only its last entry, since QMap::insert
        // replaces the value of an existing key.
        listed.insert(s.number, files);
    }
    // Computed once here, since sharedFiles() walks the whole scan each time it is called.
    const QMap<int, QStringList> found = sharedFiles();
    // Every mismatch adds one row; an empty rows means the table and the code agree.
    QStringList rows;
    // For a found number missing from kSharedTexts, listed.value gives an empty list. That never
    // equals a found list of two or more files, so new shared numbers and changed file lists both
    // land here.
    for (auto it = found.cbegin(); it != found.cend(); ++it)
        if (listed.value(it.key()) != it.value())
            rows << QStringLiteral("    {%1, \"%2\"},").arg(it.key()).arg(it.value().join(u' '));
    // The reverse check: a listed number that no longer appears in two or more files, whether it
    // is now used in one file or not at all, is reported so its entry can be dropped. A listed
    // number that is still shared, but with other files, was already reported by the loop above.
    for (auto it = listed.cbegin(); it != listed.cend(); ++it)
        if (!found.contains(it.key()))
            rows << QStringLiteral("    no longer shared: %1").arg(it.key());
    // The rows go out one per line under a single heading, which asks for the wording to be read
    // in each place before the entries are copied into kSharedTexts.
    EXPECT_TRUE(rows.isEmpty()) << "read the wording of these numbers in their places, then list them:\n"
                                << rows.join(u'\n').toStdString();
}

// Fails while the scan's unresolved list has entries. Each entry is printed on a line of its own,
// so one run shows all of them.
TEST(TextNumbers, EveryCallIsFollowedToItsNumbers)
{
    EXPECT_TRUE(uses().unresolved.isEmpty()) << uses().unresolved.join(u'\n').toStdString();
}
