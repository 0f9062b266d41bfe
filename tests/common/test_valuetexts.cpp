/*
 * Checks the texts built from dive values: ascent-rate bars, status and gas labels, air-time
 * bands, tissue-bar zones, sample intervals and dive-computer settings. The fixture points
 * CurrentDive at kOffered, fills ModelGraphParams with fixed bytes and opens the language file;
 * afterwards it closes the file and restores the params and the default locale. Expected texts
 * mostly come from GetText by number, so the tests check which entry is chosen rather than its
 * wording. Many of these functions read CurrentDive, UnitSystem or ModelGraphParams, or write
 * SampleByDepth, so tests set that state before each call.
 */
#include "common/Global_Functions_ValueTexts.h"
#include "common/base/Global_Functions_Texts.h"
#include "common/base/SharedState.h"
#include "common/logstate/LogState.h"

#include <QLocale>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace Global_Functions;

namespace {

// The model ID SetUp puts in CurrentDive. Cases that name no other model expect this model's
// texts.
constexpr int kOffered = 6865;

// The shared values these texts read, set to an offered model's dive, and
// restored afterwards. The language file is the one the build makes.
class ValueTextsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetLogState();
        // Saved before the fixed bytes below replace it, so TearDown can give later tests back the
        // values they had.
        savedParams = ModelGraphParams;
        CurrentDive.CurrentModelID = kOffered;
        ModelGraphParams = {5, 0, 5, 12, 3, 1, 1, 0, 0, 0, 3, 1, 1, 9, 2, 1};
        // GetText works only on an open language file. Asserting on one entry stops the test at
        // once when the file is missing, instead of failing every comparison built from it.
        OpenLanguageDB();
        ASSERT_FALSE(GetText(601).isEmpty()) << "KCI.lng was not built";
    }
    void TearDown() override
    {
        CloseLanguageDB();
        resetLogState();
        ModelGraphParams = savedParams;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    std::array<uint8_t, 16> savedParams{};
};

// A default dao::Variant, which is Null, standing for a column with no value.
const dao::Variant Null;

} // namespace

TEST_F(ValueTextsTest, OverLimitIsTheTopOfTheAscentBar)
{
    struct Case { dao::Variant count; dao::Variant segment; bool over; };
    // A segment is over once it reaches the count, so 5 of 5 is over and 4 of 5 is not. A Null
    // count acts as 0, which makes any segment over, and a Null segment is never over.
    const std::vector<Case> cases = {
        {5, 4, false}, {5, 5, true}, {5, 9, true},
        {3, 2, false}, {3, 3, true}, {0, 3, true}, {Null, 3, true},
        {5, Null, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsOverLimit(c.count, c.segment), c.over)
            << c.count.toStringOr("Null").toStdString() << "/" << c.segment.toStringOr("Null").toStdString();
}

TEST_F(ValueTextsTest, AscentRateBandsByDepthCountAndUnits)
{
    struct Case { int count; dao::Variant segment; int flag; dao::Variant depth; const char* text; };
    // A count of 5 selects the five-segment bar and any other count the three-segment one, and
    // flag 1 gives feet per minute. For five segments in feet, a depth of 60 or less, or Null,
    // uses the shallow table and 61 the deep one. Valid segments run from 0 to the count, the last
    // being the open top band, and any other or Null segment gives an empty text.
    const std::vector<Case> cases = {
        // 60 ft is still the shallow table.
        {5, 3, 1, 60, "21-25 FPM"},
        {5, 3, 1, 61, "41-50 FPM"},
        {5, 3, 1, Null, "21-25 FPM"},
        {5, 1, 0, 60, "3-4.5 MPM"},
        {5, 5, 0, 100, ">18 MPM"},
        {3, 1, 0, 100, "6-15 MPM"},
        {3, 2, 0, 100, "15-18 MPM"},
        {3, 1, 1, 100, "21-50 FPM"},
        {3, 3, 2, 20, ">9 MPM"},        // any flag but 1 is metric
        {0, 3, 1, 20, ">30 FPM"},       // any count but 5 is the three-segment bar
        // Segments the bar does not have.
        {3, 4, 1, 100, ""}, {3, 4, 0, 20, ""}, {5, 6, 1, 20, ""}, {5, -1, 1, 20, ""}, {5, Null, 1, 20, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AscentRateText(c.count, c.segment, c.flag, c.depth), c.text)
            << c.count << " segments, segment " << c.segment.toStringOr("Null").toStdString() << ", flag "
            << c.flag << ", depth " << c.depth.toStringOr("Null").toStdString();
}

// Each band begins where the one below it ends, so a sample never falls into two.
TEST_F(ValueTextsTest, AscentRateBandsFollowOneAnother)
{
    static const QRegularExpression range(R"(^([\d.]+)-([\d.]+) [FM]PM$)");
    static const QRegularExpression top(R"(^>([\d.]+) [FM]PM$)");
    for (int depth : {20, 100}) {
        for (int count : {3, 5}) {
            for (int flag : {0, 1}) {
                const bool feet = flag == 1;
                double previousTop = 0;
                // The loop runs to the count inclusive because the segment equal to the count is
                // the top band.
                for (int segment = 0; segment <= count; ++segment) {
                    const QString text = AscentRateText(count, segment, flag, depth);
                    const std::string where = QString("depth %1, %2 segments, flag %3, segment %4: %5")
                                                  .arg(depth).arg(count).arg(flag).arg(segment).arg(text).toStdString();
                    if (segment == count) {
                        const auto m = top.match(text);
                        ASSERT_TRUE(m.hasMatch()) << where;
                        // The top band begins at the last closed band's end, so a bar ending 15-18
                        // must top out at >18.
                        EXPECT_EQ(m.captured(1).toDouble(), previousTop) << where;
                        continue;
                    }
                    const auto m = range.match(text);
                    ASSERT_TRUE(m.hasMatch()) << where;
                    const double low = m.captured(1).toDouble();
                    const double high = m.captured(2).toDouble();
                    // Feet bands run 0-10, 11-15 ...; metre bands share their ends: 0-3, 3-4.5 ...
                    if (segment > 0) {
                        EXPECT_EQ(low, feet ? previousTop + 1 : previousTop) << where;
                    }
                    EXPECT_GT(high, low) << where;
                    previousTop = high;
                }
            }
        }
    }
}

TEST_F(ValueTextsTest, StatusTextOfAnOfferedModelIsTheLowestBit)
{
    struct Case { dao::Variant status; int flag; QString text; };
    // For this model the lowest set bit picks the entry, so 9 (bits 0 and 3) gets bit 0's
    // upper-cased text. Bits 2 and 3 pick by flag, and bits 4 and 5 give entry 601 as it is. Bit 6
    // gives "O2 > 100%" even when bit 7 is also set (192). No bits, Null, or only bit 8 give
    // empty.
    const std::vector<Case> cases = {
        {9, 1, GetText(601).toUpper()},   // bit 0 wins over bit 3
        {2, 1, GetText(144)},
        {4, 1, GetText(723)}, {4, 0, GetText(724)},
        {8, 1, GetText(721)}, {8, 0, GetText(722)},
        {16, 1, GetText(601)}, {32, 1, GetText(601)},
        {64, 1, "O2 > 100%"}, {192, 1, "O2 > 100%"},
        {128, 1, GetText(178)},
        {0, 1, ""}, {Null, 1, ""}, {256, 1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(O2Text(c.status, c.flag), c.text) << c.status.toStringOr("Null").toStdString();

    // The bit 0 text must really differ from the bits 4 and 5 text, which use the same entry
    // without upper-casing.
    EXPECT_NE(GetText(601).toUpper(), GetText(601));

    // With any other model the lowest-bit rule does not apply: 255 gives the upper-cased entry,
    // while 1 alone gives nothing.
    for (int32_t other : {6674, 0, -1}) {
        CurrentDive.CurrentModelID = other;
        EXPECT_EQ(O2Text(255, 1), GetText(601).toUpper()) << other;
        EXPECT_EQ(O2Text(1, 1), "") << other;
        EXPECT_EQ(O2Text(Null, 1), "") << other;
    }
}

TEST_F(ValueTextsTest, PrintedStatusLabelFollowsTheModelGroup)
{
    struct Case { int32_t model; uint8_t status; uint8_t units; bool gauge; QString text; };
    // GasLabel takes only the status; the model, gauge flag and units come from CurrentDive and
    // UnitSystem. Units choose between paired entries (721 or 722, 449 or 450), a gauge dive
    // changes model 6683's bit 3 text, and models without a table give empty.
    const std::vector<Case> cases = {
        // Offered models test bit 0 first, the older group A bit 3 first.
        {6865, 9, 1, false, GetText(223)},
        {6585, 9, 1, false, GetText(721)},
        {6771, 9, 0, false, GetText(722)},
        {6979, 4, 0, false, GetText(724)},
        {6590, 4, 1, false, GetText(450)},
        {6590, 4, 0, false, GetText(449)},
        {6686, 3, 1, false, GetText(144)},
        {6669, 1, 1, false, GetText(223)},
        {6674, 1, 1, false, GetText(178).toUpper()},
        {6675, 2, 1, false, "PO2 " + GetText(601).toUpper()},
        {6676, 4, 1, false, "O2 " + GetText(601).toUpper()},
        {6683, 8, 1, true, GetText(332).toUpper()},
        {6683, 8, 1, false, GetText(601).toUpper()},
        {6865, 16, 1, false, ""},   // only bits 0 to 3 count
        {6776, 1, 1, false, ""},
        {0, 15, 1, false, ""},
    };
    for (const auto& c : cases) {
        CurrentDive.CurrentModelID = c.model;
        CurrentDive.IsGaugeDive = c.gauge;
        UnitSystem = c.units;
        EXPECT_EQ(GasLabel(c.status), c.text) << c.model << " status " << int(c.status);
    }
}

TEST_F(ValueTextsTest, AirTimeBands)
{
    struct Case { dao::Variant code; const char* text; };
    // Codes 1 to 11 are five-minute bands, with code n covering 5n-4 to 5n, so 4 gives "16 - 20".
    // Codes of 12 or more, and Null, give ">= 60".
    const std::vector<Case> cases = {
        {0, "0"}, {1, "1 - 5"}, {4, "16 - 20"}, {5, "21 - 25"}, {11, "51 - 55"},
        {12, ">= 60"}, {255, ">= 60"}, {Null, ">= 60"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RangeText(c.code), c.text) << c.code.toStringOr("Null").toStdString();
}

TEST_F(ValueTextsTest, TissueBarZones)
{
    struct Case { int segment; QString offered; QString other; };
    // With the fixture's bytes, segments 0 to 3 share one text while 4 and 5 each have their own.
    // 6865 and 6674 use different entries for these.
    const std::vector<Case> cases = {
        {0, GetText(424), GetText(728)}, {1, GetText(424), GetText(728)}, {3, GetText(424), GetText(728)},
        {4, GetText(731), GetText(729)},
        {5, GetText(178), GetText(730)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GraphScaleText(c.segment, 6865), c.offered) << c.segment;
        EXPECT_EQ(GraphScaleText(c.segment, 6674), c.other) << c.segment;
    }
    EXPECT_EQ(GraphScaleText(Null, 6865), "");
    EXPECT_EQ(GraphScaleText(Null, 6674), "");

    // Zones of another model: 5 and 2.
    ModelGraphParams[TissueBarZone1] = 5;
    ModelGraphParams[TissueBarZone2] = 2;
    EXPECT_EQ(GraphScaleText(5, 6674), GetText(728));
    EXPECT_EQ(GraphScaleText(7, 6674), GetText(729));
    EXPECT_EQ(GraphScaleText(8, 6674), GetText(730));
}

TEST_F(ValueTextsTest, SampleIntervalOfTheCurrentDive)
{
    const QString sec = GetText(749);
    struct Case { int32_t model; dao::Variant code; bool freeDive; QString text; };
    // Codes 0 to 3 give 2, 15, 30 and 60 seconds for the models listed. A free dive gives 1 second
    // even for code 7 or a Null code, 6776 always gives 1, and 6674, 0 and -1 give empty.
    const std::vector<Case> cases = {
        {6865, 0, false, "2 " + sec}, {6787, 1, false, "15 " + sec}, {6866, 2, false, "30 " + sec},
        {6978, 3, false, "60 " + sec},
        {6979, 7, false, "60 " + sec}, {6979, 7, true, "1 " + sec}, {6865, Null, true, "1 " + sec},
        {6776, 2, false, "1 " + sec},
        {6674, 0, false, ""}, {0, 0, false, ""}, {-1, 0, false, ""},
    };
    for (const auto& c : cases) {
        CurrentDive.CurrentModelID = c.model;
        CurrentDive.IsFreeDive = c.freeDive;
        // Set before each call so the check below shows that IntervalText clears it every time.
        SampleByDepth = true;
        EXPECT_EQ(IntervalText(c.code), c.text) << c.model;
        EXPECT_FALSE(SampleByDepth) << c.model;
    }
}

TEST_F(ValueTextsTest, SampleIntervalOfAModelWithDepthSteps)
{
    const QString sec = GetText(749);
    struct Case { int model; int code; uint8_t units; QString text; bool byDepth; };
    // SettingText takes the model as an argument rather than reading CurrentDive. It sets
    // SampleByDepth when the text is a depth step, given in metres or feet by UnitSystem. It
    // clears the flag for time steps and for codes past a model's table.
    const std::vector<Case> cases = {
        {6577, 2, 0, "3.0 M ", true},   // the trailing blank is part of the text
        {6577, 2, 1, "10 FT ", true},
        {6581, 0, 0, "0.5 M", true},
        {6578, 1, 1, "5 FT", true},
        {6580, 3, 1, "2 " + sec, false},
        {6580, 9, 1, "30 " + sec, false},
        {6580, 10, 1, "", false},
        {6585, 3, 1, "60 " + sec, false},
        {6683, 4, 0, "0.5 M", true},
        {6678, 6, 1, "10 FT ", true},
        {6669, 7, 1, "", false},
        {6674, 2, 1, "30 Secs", false},
        {6776, 9, 1, "1 Secs", false},
        {6865, 2, 1, "30 " + sec, false},
        {6865, 9, 1, "1 " + sec, false},   // not "60 ", free dive or not
        {6771, 0, 1, "", false},
    };
    for (const auto& c : cases) {
        UnitSystem = c.units;
        // Starts opposite to the expected value, so a call that left the flag alone would fail.
        SampleByDepth = !c.byDepth;
        EXPECT_EQ(SettingText(c.code, c.model), c.text) << c.model << " code " << c.code;
        EXPECT_EQ(SampleByDepth, c.byDepth) << c.model << " code " << c.code;
    }
    EXPECT_EQ(SettingText(0, Null), "");

    UnitSystem = 0;
    // Both functions write the one shared SampleByDepth, so an interval text read after a depth
    // setting clears the flag again.
    SettingText(2, 6577);
    ASSERT_TRUE(SampleByDepth);
    IntervalText(0);
    EXPECT_FALSE(SampleByDepth);
}

TEST_F(ValueTextsTest, IntervalOfAnImportedDive)
{
    const QString sec = GetText(749);
    struct Case { dao::Variant kind; dao::Variant unit; dao::Variant number; QString text; };
    // Kind "Q" or "q" takes an upper-case time unit (S, M, H). Any other kind, Null included,
    // takes a lower-case length unit (m, f). A unit in the other case, or a Null unit, gives
    // empty.
    const std::vector<Case> cases = {
        {"Q", "S", 20, "20 " + sec}, {"q", "M", 2, "2 min"}, {"Q", "H", 1, "1 hr"},
        {"q", "s", 20, ""},   // letters are compared exactly
        {"Q", "m", 3, ""},
        {"I", "m", 3, "3 M"}, {"I", "f", 10, "10 FT"}, {Null, "f", 10, "10 FT"},
        {"I", "M", 3, ""}, {"I", Null, 3, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DurationText(c.kind, c.unit, c.number), c.text)
            << c.kind.toStringOr("Null").toStdString() << c.unit.toStringOr("Null").toStdString();

    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The number follows the default locale, so under German 0.5 is written "0,5".
    EXPECT_EQ(DurationText("I", "m", 0.5), "0,5 M");
}

TEST_F(ValueTextsTest, SettingsOfADiveComputer)
{
    const QString on = GetText(441);
    const QString off = GetText(439);
    // Without this guard, every on/off row would pass whichever entry was chosen.
    ASSERT_NE(on, off);
    CurrentDive.CurrentModelID = kOffered;
    struct Case { const char* name; dao::Variant value; QString text; };
    // SAFETYSTOP, DEEPSTOP and CONSERVATIVE give on for 1, but FO2, AUDIBLEALARM and EDTALARM give
    // on for 0 and off for 1. EDT splits the hundreds from the last two digits, so 130 gives
    // "1:30". PO2 does the same with a point, so 140 gives "1.40". SAFETYDEPTH is 10 FT plus 5 per
    // step.
    const std::vector<Case> cases = {
        {"SAFETYSTOP", 1, on}, {"SAFETYSTOP", 0, off}, {"SAFETYSTOP", Null, off},
        {"DEEPSTOP", 1, on}, {"WATER", 2, off}, {"CONSERVATIVE", 1, on},
        {"DEPTH2ALARM", 1, on}, {"DEPTH3ALARM", 0, off},
        {"FO2", 0, on}, {"FO2", 1, off}, {"AUDIBLEALARM", 0, on}, {"EDTALARM", 1, off},
        {"TANK1ON", true, on}, {"TANK2ON", 1, off}, {"TANK3ON", false, off},
        {"DATE", 0, GetText(779)}, {"DATE", Null, GetText(780)},
        {"UNITS", 0, GetText(347)}, {"UNITS", 1, GetText(405)},
        {"NDL", 0, "ALGO A"}, {"NDL", 1, "ALGO B"},
        {"HOUR", 0, "12"}, {"HOUR", 1, "24"},
        {"TMT23USE", 0, "SELF"}, {"TMT23USE", 1, "BUDDY"},
        {"BACKLIGHT", 3, "15 secs"},
        {"DIVESAMPLE", 1, "15 " + GetText(749)},
        {"EDT", 5, "0:05"}, {"EDT", 130, "1:30"}, {"EDT", 1000, "10:00"},
        {"PO2", 140, "1.40"}, {"PO2", 105, "1.05"},
        {"SAFETYTIME", 0, off}, {"SAFETYTIME", 1, "3 minutes"}, {"SAFETYTIME", 2, "5 minutes"},
        {"SAFETYTIME", 3, ""}, {"SAFETYTIME", Null, ""},
        {"SAFETYDEPTH", 0, "10 FT"}, {"SAFETYDEPTH", 2, "20 FT"},
        // Without a value the number is left out and the words around it stay.
        {"BACKLIGHT", Null, " secs"}, {"EDT", Null, ":"}, {"PO2", Null, "."}, {"SAFETYDEPTH", Null, " FT"},
        {"DIVESAMPLE", Null, IntervalText(Null)},
        // Names are compared exactly.
        {"safetystop", 1, ""}, {"UNKNOWN", 1, ""}, {"", 1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DCSettingText(c.name, c.value, 1), c.text) << c.name << " " << c.value.toStringOr("Null").toStdString();

    // Safety depths stay in feet whatever the units.
    UnitSystem = 0;
    EXPECT_EQ(DCSettingText("SAFETYDEPTH", 1, 1), "15 FT");
    EXPECT_EQ(DCSettingText("SAFETYDEPTH", 1, 0), "15 FT");
}
