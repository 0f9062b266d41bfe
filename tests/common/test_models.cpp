/*
 * Checks the device-model helpers: turning a typed name into a model id and its standard form, the
 * capability answers for each model id, the image buffers, the shared graph parameter array, and
 * name look-ups in the open log. Most tests need no log. ModelLogTest builds one with a models
 * table, a row whose name is Null and an OTHER table, plus a language file holding text 633, and
 * opens that file so GetText answers from it. Many results come back through globals (DeviceImage,
 * ReplyBuffer, ModelGraphParams, WorkRs, SqlText), so each test sets what it reads before it
 * checks it.
 */
#include "common/Global_Functions_Models.h"
#include "common/base/Global_Functions_Texts.h"
#include "common/base/SharedState.h"
#include "common/logstate/LogState.h"
#include "tests/support/TestSupport.h"
#include "tools/kbdata/TextTable.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Global_Functions;

namespace {

// A log holding only the models table, open as LogDatabase.
class ModelLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetLogState();
        LogDatabase = dao::Database::create(dir.file("models.kbk"));
        LogDatabase->execute("CREATE TABLE DC_PROPERTIES (MODELID INT, MODELNAME TEXT COLLATE NOCASE, "
                             "MANUFACTURING TEXT COLLATE NOCASE)");
        LogDatabase->execute("INSERT INTO DC_PROPERTIES VALUES (6865, 'PAVO', 'Korvane')");
        LogDatabase->execute("INSERT INTO DC_PROPERTIES VALUES (6866, 'SELL IX', 'Korvane')");
        LogDatabase->execute("INSERT INTO DC_PROPERTIES VALUES (42, NULL, NULL)");
        LogDatabase->execute("CREATE TABLE OTHER (N INT)");
        LogDatabase->execute("INSERT INTO OTHER VALUES (1), (2), (3)");

        // Text 633 must come from the language file, not be made up here.
        auto lng = dao::Database::create(dir.file("KCI.lng"));
        // The schema comes from the kbdata tool, so this file has the same tables as a real
        // language file. The one language, id 1, is marked as the default with -1.
        lng->execute(kbdata::languageSchema(1));
        lng->execute("INSERT INTO CONTENTS VALUES (633, 'N/A')");
        lng->execute("INSERT INTO LANGUAGES (languageid, [Default]) VALUES (1, -1)");
        // The builder's handle is dropped before OpenLanguageDB opens the same file by its path.
        lng.reset();
        OpenLanguageDB(dir.file("KCI.lng"));
    }
    void TearDown() override
    {
        resetLogState();
        CloseLanguageDB();
        // LanguageIndex is a global set when the language database opens. Resetting it keeps this
        // test's language from carrying into later tests.
        LanguageIndex = 0;
    }
    testsupport::TempDir dir;
};

} // namespace

// ModelNameToID takes the name by reference and upper-cases it in place before matching. For
// example, "sell ix" becomes "SELL IX" and matches 6866. Blanks around the name are kept and
// prevent a match, and a run-together spelling matches only where the table holds that form.
TEST(Models, NameToIdUpperCasesTheCallersText)
{
    struct Case { const char* name; int32_t id; const char* after; };
    const std::vector<Case> cases = {
        {"sell ix", 6866, "SELL IX"},
        {"SellIX", 6866, "SELLIX"},
        {"Pavo", 6865, "PAVO"},
        {"dravone 2", 6787, "DRAVONE 2"},
        {"DRAVONE2", 0, "DRAVONE2"},  // only the standard form of this one
        {"morvo", 6978, "MORVO"},
        {"quentaro", 6979, "QUENTARO"},
        {"Quent Aro", 6979, "QUENT ARO"},
        {" PAVO", 0, " PAVO"},        // blanks count, nothing is trimmed
        {"PAVO ", 0, "PAVO "},
        {"", 0, ""},
        {"Tide 3", 0, "TIDE 3"},
    };
    for (const auto& c : cases) {
        QString name = c.name;
        EXPECT_EQ(ModelNameToID(name), c.id) << c.name;
        EXPECT_EQ(name, QString(c.after)) << c.name;
    }
}

// NormalizeModelName returns the standard spelling but leaves the caller's text only upper-cased.
// A run-together name gains its blank in the result, while a doubled blank is kept as it is.
TEST(Models, StandardFormOfAName)
{
    struct Case { const char* name; const char* standard; const char* after; };
    const std::vector<Case> cases = {
        {"dravone2", "DRAVONE 2", "DRAVONE2"},
        {"Dravone 2", "DRAVONE 2", "DRAVONE 2"},
        {"sellix", "SELL IX", "SELLIX"},
        {"quent aro", "QUENT ARO", "QUENT ARO"},
        {"QuentAro", "QUENT ARO", "QUENTARO"},
        {"pavo", "PAVO", "PAVO"},
        {"Morvo", "MORVO", "MORVO"},
        {"sell  ix", "SELL  IX", "SELL  IX"},
    };
    for (const auto& c : cases) {
        QString name = c.name;
        EXPECT_EQ(NormalizeModelName(name), QString(c.standard)) << c.name;
        EXPECT_EQ(name, QString(c.after)) << c.name;
    }
}

TEST(Models, CapabilitiesByModelId)
{
    struct Case {
        dao::Variant id;
        uint8_t modelClass; bool airIntegrated; uint8_t o2Class; int16_t tanks; bool supported;
    };
    // Each id is checked against all the capability helpers at once. Model class is 5 for the five
    // listed model ids and 0 for everything else, including 0, -1 and Null. Supported and
    // air-integrated are answered independently of each other.
    const std::vector<Case> cases = {
        {6787, 5, false, 0, 0, false},
        {6865, 5, false, 0, 0, true},
        {6866, 5, true, 2, 3, true},
        {6978, 5, false, 0, 0, true},
        {6979, 5, true, 0, 3, false},   // air-integrated, yet not the O2 class
        {0, 0, false, 0, 0, false},     // manual dive
        {-1, 0, false, 0, 0, false},    // no current dive
        {6776, 0, false, 0, 0, false},
        {2001, 0, false, 0, 0, false},  // a DL7 device
        {dao::Variant(), 0, false, 0, 0, false},
        // Compared as numbers, whatever the caller holds them in.
        {6866.0, 5, true, 2, 3, true},
        {static_cast<long long>(6979), 5, true, 0, 3, false},
        {"6866", 5, true, 2, 3, true},
        {6865.5, 0, false, 0, 0, false},
    };
    for (const auto& c : cases) {
        const std::string what = c.id.isNull() ? "Null" : c.id.toString().toStdString();
        EXPECT_EQ(GetModelClass(c.id), c.modelClass) << what;
        EXPECT_EQ(IsAirIntegrated(c.id), c.airIntegrated) << what;
        EXPECT_EQ(GetO2Class(c.id), c.o2Class) << what;
        EXPECT_EQ(GetTankCount(c.id), c.tanks) << what;
        EXPECT_EQ(IsSupportedModel(c.id), c.supported) << what;
        // The protocol generation does not depend on the id: it is 3 for every case, Null
        // included.
        EXPECT_EQ(GetProtocolGeneration(c.id), 3) << what;
    }
    // A small integer type binds like any other number.
    const int16_t pavo = 6865;
    // An int16_t argument converts to dao::Variant like an int and finds the same class.
    EXPECT_EQ(GetModelClass(pavo), 5);
}

TEST(Models, ImageBuffersAreAllocatedZeroedEveryTime)
{
    // Both a model id and 0 make InitImageBuffers return false and size both buffers to 69633
    // bytes.
    EXPECT_FALSE(InitImageBuffers(6865));
    ASSERT_EQ(DeviceImage.size(), 69633u);
    ASSERT_EQ(ReplyBuffer.size(), 69633u);
    DeviceImage[0] = 0x5A;
    DeviceImage[69632] = 7;
    ReplyBuffer[16] = 0xFF;
    // Both buffers are written to and ReplyBuffer is shrunk, so the second call has to resize and
    // zero-fill them again rather than keep them.
    ReplyBuffer.resize(10);

    EXPECT_FALSE(InitImageBuffers(0));
    ASSERT_EQ(DeviceImage.size(), 69633u);
    ASSERT_EQ(ReplyBuffer.size(), 69633u);
    EXPECT_EQ(std::count(DeviceImage.begin(), DeviceImage.end(), 0), 69633);
    EXPECT_EQ(std::count(ReplyBuffer.begin(), ReplyBuffer.end(), 0), 69633);
}

TEST(ModelGraph, FillForACurrentModelThenOthers)
{
    // The array is filled with 99 first, so any slot the call misses shows up in the comparison.
    ModelGraphParams.fill(99);
    InitModelGraphParams(6865);
    const std::array<uint8_t, 16> current{5, 0, 5, 12, 3, 1, 1, 0, 0, 0, 3, 1, 1, 9, 2, 1};
    EXPECT_EQ(ModelGraphParams, current);

    InitModelGraphParams(0);  // manual dive: the set goes on describing the last model
    EXPECT_EQ(ModelGraphParams, current);
    // Null is handled like a manual dive, and the array stays as it was.
    InitModelGraphParams(dao::Variant());
    EXPECT_EQ(ModelGraphParams, current);

    // This id is not a current model but still has its own graph entry. Its air-time bar has no
    // segments.
    InitModelGraphParams(6581);
    EXPECT_EQ(ModelGraphParams[AscentBarSegments], 5);
    EXPECT_EQ(ModelGraphParams[AscentBarZone1], 2);
    EXPECT_EQ(ModelGraphParams[AscentBarZone2], 1);
    EXPECT_EQ(ModelGraphParams[AscentBarZone3], 2);
    EXPECT_EQ(ModelGraphParams[AirTimeBarSegments], 0);
    EXPECT_EQ(ModelGraphParams[SecondBarSegments], 12);

    InitModelGraphParams(6668);
    EXPECT_EQ(ModelGraphParams[AirTimeBarZone1], 8);
    EXPECT_EQ(ModelGraphParams[AirTimeBarZone3], 2);

    // An id with no graph entry zeroes all sixteen slots rather than leaving them as they were.
    InitModelGraphParams(6776);
    EXPECT_EQ(ModelGraphParams, (std::array<uint8_t, 16>{}));
}

TEST(ModelGraph, EveryBarOfEveryModelAddsUp)
{
    const std::vector<int> ids = {6787, 6865, 6866, 6978, 6979, 6577, 6578, 6580, 6581, 6585, 6588,
                                  6686, 6687, 6590, 6668, 6669, 6679, 6674, 6675, 6676, 6680, 6683};
    for (int id : ids) {
        ModelGraphParams.fill(99);
        InitModelGraphParams(id);
        // Each bar's segment count must equal the sum of its three zones. For example, the ascent
        // bar of 6581 is 5 = 2 + 1 + 2. The fill with 99 before each id means a slot the model
        // doesn't set breaks the sum.
        const std::array<std::array<int, 4>, 4> bars{{
            {TissueBarSegments, TissueBarZone1, TissueBarZone2, TissueBarZone3},
            {SecondBarSegments, SecondBarZone1, SecondBarZone2, SecondBarZone3},
            {AscentBarSegments, AscentBarZone1, AscentBarZone2, AscentBarZone3},
            {AirTimeBarSegments, AirTimeBarZone1, AirTimeBarZone2, AirTimeBarZone3},
        }};
        for (const auto& b : bars) {
            EXPECT_EQ(ModelGraphParams[b[0]],
                      ModelGraphParams[b[1]] + ModelGraphParams[b[2]] + ModelGraphParams[b[3]])
                << "model " << id << " bar at " << b[0];
        }
        EXPECT_GT(ModelGraphParams[TissueBarSegments], 0) << id;
        EXPECT_GT(ModelGraphParams[AscentBarSegments], 0) << id;
    }
}

TEST(ModelGraph, ModelFlagSetsOnlyTheAscentSegments)
{
    InitModelGraphParams(6865);
    std::array<uint8_t, 16> expected = ModelGraphParams;
    // InitModelFlag changes only AscentBarSegments. It sets 3 for a current model and 0 otherwise,
    // even for 6581, which has a graph entry.
    expected[AscentBarSegments] = 3;
    InitModelFlag(6865);
    EXPECT_EQ(ModelGraphParams, expected);

    expected[AscentBarSegments] = 0;
    InitModelFlag(6776);
    EXPECT_EQ(ModelGraphParams, expected);
    InitModelFlag(6581);  // in the graph table, but not a current model
    EXPECT_EQ(ModelGraphParams, expected);
}

TEST_F(ModelLogTest, NameOfAModelInTheLog)
{
    // GetModelName runs its statement through the shared WorkRs and SqlText, and leaves WorkRs on
    // the row it found.
    EXPECT_EQ(GetModelName(6866), QString("SELL IX"));
    EXPECT_EQ(SqlText, QString("Select * from DC_PROPERTIES where MODELID = 6866 ;"));
    ASSERT_TRUE(WorkRs);
    EXPECT_EQ(WorkRs->value("MODELID").toInt(), 6866);

    // A whole-number double id is written into the statement without a decimal part.
    EXPECT_EQ(GetModelNameById(dao::Variant(6865.0)), QString("PAVO"));
    EXPECT_EQ(SqlText, QString("Select * from DC_PROPERTIES where MODELID = 6865 ;"));
}

TEST_F(ModelLogTest, UnknownModelReadsText633)
{
    ASSERT_EQ(GetText(633), QString("N/A"));
    // Ids 0, 6979 and -1 have no row in this log, so both look-ups return text 633 from the
    // language file, and GetModelName leaves WorkRs at end of file.
    for (int id : {0, 6979, -1}) {
        EXPECT_EQ(GetModelName(id), QString("N/A")) << id;
        ASSERT_TRUE(WorkRs);
        EXPECT_TRUE(WorkRs->eof()) << id;
        EXPECT_EQ(GetModelNameById(id), QString("N/A")) << id;
    }
}

TEST_F(ModelLogTest, OnlyTheSharedLookUpReplacesWorkRs)
{
    WorkRs = LogDatabase->openRecordset("Select * from OTHER order by N");
    WorkRs->moveNext();
    // GetModelNameById does not touch the caller's WorkRs, which stays on row 2. GetModelName then
    // replaces WorkRs with the model row.
    EXPECT_EQ(GetModelNameById(6865), QString("PAVO"));
    ASSERT_TRUE(WorkRs);
    EXPECT_EQ(WorkRs->value("N").toInt(), 2);  // the caller's position is kept

    EXPECT_EQ(GetModelName(6865), QString("PAVO"));
    EXPECT_FALSE(WorkRs->hasField("N"));
    EXPECT_EQ(WorkRs->value("MODELNAME").toString(), QString("PAVO"));
}

TEST_F(ModelLogTest, FailuresReachTheCaller)
{
    struct Case { const char* what; dao::Variant id; };
    const std::vector<Case> cases = {
        {"Null name", 42},
        {"Null id", dao::Variant()},
        // Anything but a number stops before it reaches the statement.
        {"text that is no number", "6865 or 1=1"},
    };
    for (const auto& c : cases) {
        // A Null name, a Null id and a text that is no number each make both look-ups throw.
        EXPECT_THROW(GetModelName(c.id), dao::DaoError) << c.what;
        EXPECT_THROW(GetModelNameById(c.id), dao::DaoError) << c.what;
    }
    LogDatabase.reset();
    // With no log open, the look-up throws even for an id that is in the table.
    EXPECT_THROW(GetModelNameById(6865), dao::DaoError);
}
