// A diver looks at a dive in the Dive view and leaves it (Next, another view,
// a printout) without typing anything: the dive's row stays exactly as
// stored, cell by cell, although the boxes show rounded values (whole
// minutes, depths cut to the centimetre, consumption to three decimals).
// What the diver does type is still saved.
#include "platform/printer/Backends.h"
#include "printing/PrintOption.h"
#include "tests/dive/DiveTestSupport.h"

#include <QRadioButton>

using namespace divetest;

namespace {

struct Looked {
    const char* name;
    DiveSpec dive;
    Columns raw = {}; // written past the log's column types
};

// Tank times that are no whole minute, depths whose metric display is cut,
// consumptions with more digits than a box shows, kinds no box shows. Every
// tank value is stored, so the load has nothing to complete.
std::vector<Looked> LookedAt(int units)
{
    const Columns oneTank = {{"BTIME", 42},
                             {"BTIME1", 2530},
                             {"AVGDEPTH", 40.37},
                             {"AVGDEPTH1", 40.37},
                             {"MDEPTH", 80},
                             {"TDEPTH", 5},
                             {"AIRCONSUMP", 0.73456789123},
                             {"TEMP", 77.3},
                             {"MINIMUM", 70.1},
                             {"SPSI", 3000.7},
                             {"EPSI", 512.3},
                             {"FO2", 32},
                             {"DIVENO", 2},
                             {"MODELSERNO", 4321}};
    const Columns threeTanks = {{"BTIME", 45},
                                {"BTIME1", 1530},
                                {"BTIME2", 2530},
                                {"BTIME3", 95},
                                {"AVGDEPTH", 33.337},
                                {"AVGDEPTH1", 50.33},
                                {"AVGDEPTH2", 33.3333},
                                {"AVGDEPTH3", 10.07},
                                {"MDEPTH", 99},
                                {"TDEPTH", 15},
                                {"FO2", 32},
                                {"FO2GAS2", 50},
                                {"FO2GAS3", 100},
                                {"SPSI", 3000.7},
                                {"EPSI", 1200.2},
                                {"SPSI2", 3100},
                                {"EPSI2", 2000},
                                {"SPSI3", 2900},
                                {"EPSI3", 2500},
                                {"AIRCONSUMP", 0.9123456789},
                                {"AIRCONSUMP2", 1.23456789},
                                {"AIRCONSUMP3", 0.5},
                                {"TID1", 1234},
                                {"TANK1ON", -1},
                                {"TANK2ON", -1},
                                {"TANK3ON", 0},
                                {"TEMP", 72.3}};
    const auto with = [](Columns base, const Columns& more) {
        for (const auto& [column, value] : more) {
            bool replaced = false;
            for (auto& [c, v] : base)
                if (c == column) {
                    v = value;
                    replaced = true;
                }
            if (!replaced)
                base.emplace_back(column, value);
        }
        return base;
    };
    return {
        {"downloaded one-tank dive, 2530 s on the tank", {6865, 1, oneTank, units}},
        {"downloaded one-tank dive, 1530 s on the tank", {6865, 1, with(oneTank, {{"BTIME1", 1530}}), units}},
        {"one-tank dive of another model", {6766, 1, with(oneTank, {{"AVGDEPTH1", 33.3333}})}},
        {"dive entered by hand", {0, 0, with(oneTank, {{"BTIME1", 1530}, {"AVGDEPTH1", 12.345}})}},
        {"three-tank dive", {6979, 1, threeTanks, units}},
        {"three-tank dive, edited before", {6866, 3, threeTanks, units}},
        {"DL7 import", {6865, 8, threeTanks, units}},
        // Kinds that no box shows as they are.
        {"kind 2.5", {6865, 1, oneTank, units}, {{"DATATYPE", 2.5}}},
        {"kind 4", {0, 4, oneTank}},
        {"kind 7", {6865, 7, oneTank, units}},
        {"kind 12", {6865, 12, oneTank, units}},
        {"kind 64", {6865, 64, oneTank, units}},
        {"kind 255", {6865, 255, oneTank, units}},
        {"kind -3", {6865, 1, oneTank, units}, {{"DATATYPE", -3}}},
        {"kind as text", {6865, 1, oneTank, units}, {{"DATATYPE", "computer"}}},
    };
}

class LeavingTest : public DiveEditorTest {
protected:
    void Key(const char* key) { window->SmartUI1_ItemClick(QString::fromLatin1(key)); }

    void PrintLogbookPage()
    {
        ModalForms::Queue([](QDialog& d) {
            auto& dialog = dynamic_cast<PrintOption&>(d);
            dialog.Option1(0)->setChecked(true);
            dialog.OKCmd_Click();
            return d.result();
        });
        dialogs::queuePrinter(true, 1);
        Key("Print");
    }
};

} // namespace

TEST_F(LeavingTest, LookingAtADiveLeavesItsRowAsStored)
{
    enum Way { Next, OtherView, Print };
    const std::pair<Way, const char*> ways[] = {{Next, "Next"}, {OtherView, "another view"}, {Print, "print"}};
    for (int units : {1, 0}) {
        SCOPED_TRACE(units == 1 ? "metric" : "imperial");
        SetUp();
        std::vector<Looked> looked = LookedAt(units);
        std::vector<DiveSpec> dives;
        Raw.clear();
        for (const Looked& l : looked) {
            if (!l.raw.empty())
                Raw[dives.size()] = l.raw;
            dives.push_back(l.dive);
        }
        // One more, so that Next moves on from every dive of the table.
        dives.push_back({0, 0, {{"BTIME", 30}}});
        const auto ids = StartWith(dives, units);
        printer::Printer().setBackend(std::make_unique<printer::RecordingBackend>());
        // As stored before the view showed any of them: Next shows the
        // following dive too.
        std::vector<Row> stored;
        for (long long id : ids)
            stored.push_back(RowOf(id));
        for (const auto& [way, wayName] : ways) {
            SCOPED_TRACE(wayName);
            for (size_t i = 0; i < looked.size(); ++i) {
                SCOPED_TRACE(looked[i].name);
                DiveFrm* e = OpenEditor(int(i));
                ASSERT_NE(e, nullptr);
                ASSERT_EQ(CurrentDiveID, ids[i]);
                switch (way) {
                case Next:
                    Key("NextDive");
                    EXPECT_EQ(CurrentDiveID, ids[i + 1]);
                    break;
                case OtherView: Click(QStringLiteral("Details")); break;
                case Print:
                    PrintLogbookPage();
                    Click(QStringLiteral("Location"));
                    break;
                }
                EXPECT_EQ(Differences(stored[i], RowOf(ids[i])).join(u'|').toStdString(), "");
                EXPECT_FALSE(Prompts().contains(T(231))) << "asked to save a dive nobody edited";
                msgbox::clear();
            }
        }
    }
}

TEST_F(LeavingTest, WhatTheDiverTypedIsSavedAndNothingBeside)
{
    // Metric: 2530 s shows as 42 min, 40.37 ft as 12.3 m.
    const auto ids = StartWith({{6865,
                                 1,
                                 {{"BTIME", 42},
                                  {"BTIME1", 2530},
                                  {"AVGDEPTH", 40.37},
                                  {"AVGDEPTH1", 40.37},
                                  {"MDEPTH", 80},
                                  {"TDEPTH", 5},
                                  {"AIRCONSUMP", 0.73456789123},
                                  {"TEMP", 77.3},
                                  {"SPSI", 3000.7},
                                  {"EPSI", 512.3}},
                                 1},
                                {0, 0, {{"BTIME", 30}}}},
                               1);
    const Row stored = RowOf(ids[0]);
    DiveFrm* e = OpenEditor(0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Text3(28)->text(), QStringLiteral("42"));
    Type(e->Text3(22), QStringLiteral("20"));
    Type(e->Text3(28), QStringLiteral("45"));
    msgbox::queueAnswer(msgbox::Yes);
    Key("NextDive");
    EXPECT_EQ(Prompts().count(T(231)), 1) << "asked once";
    const Row saved = RowOf(ids[0]);
    QStringList changed;
    for (const QString& d : Differences(stored, saved))
        changed << d.section(u':', 0, 0);
    // The tank's consumption follows its typed time (no cylinder: 0); the
    // depth beside it, shown cut, stays as stored.
    EXPECT_EQ(changed, QStringList({"AIRCONSUMP", "BTIME1", "MINIMUM", "TEMP"}));
    EXPECT_EQ(saved.at("TEMP").toDouble(), 68.0);
    EXPECT_EQ(saved.at("MINIMUM").toDouble(), 68.0);
    EXPECT_EQ(saved.at("BTIME1"), dao::Variant(2700));
    EXPECT_EQ(saved.at("AIRCONSUMP").toDouble(), 0.0);
    EXPECT_EQ(saved.at("DATATYPE"), stored.at("DATATYPE")) << "a temperature and a tank time are no recorded values";
}
