// Titles that stand beside a rule or a label keep clear of it, on A4 and on
// Letter, measured with the real fonts, in each desktop font: every column title of the samples
// report ends a blank's width or more before the rule right of it, and the
// logbook page's turned depth title stands that far left of the depth labels.
#include "printing/PrintDetailsModule.h"
#include "printing/PrintFrm.h"
#include "tests/printing/PrintingTestSupport.h"
#include "tests/support/DesktopFonts.h"

#include <optional>

using namespace printtest;

namespace {

struct Paper {
    const char* name;
    QSizeF inches;
};
const Paper kPapers[] = {{"Letter", {8.5, 11}}, {"A4", {8.27, 11.69}}};

class Clearance : public PrintTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        PrintTest::SetUp();
        font_.emplace(GetParam());
        ASSERT_TRUE(testsupport::DesktopFont::resolves(GetParam()));
    }
    void TearDown() override
    {
        font_.reset();
        PrintTest::TearDown();
    }

    // Prints go to a recorder of a whole sheet of the paper at 600 dots per
    // inch that measures with the real fonts: the 8.5 by 11 units of a page
    // land on the sheet as they land on paper.
    printer::RecordingBackend& recordOn(const Paper& paper)
    {
        printer::RecordingBackend::Device device;
        device.inches = paper.inches;
        device.fontMetrics = true;
        auto backend = std::make_unique<printer::RecordingBackend>(device);
        real_ = backend.get();
        printer::Printer().setBackend(std::move(backend));
        printer::Printer().reset();
        return *real_;
    }

    long long dive(int model, int dataType, double maxDepthFt)
    {
        const long long id = addDive(
            {{"LIFETIMEDIVENO", 7}, {"DIVENO", 2}, {"DIVEDATE", "2008/05/01"}, {"DIVETIME", "14:05"},
             {"MODELID", model}, {"MODELSERNO", 4321}, {"DATATYPE", dataType}, {"MDEPTH", int(maxDepthFt)},
             {"TDEPTH", int((maxDepthFt - int(maxDepthFt)) * 16)}, {"AVGDEPTH", maxDepthFt / 2}, {"BTIME", 45},
             {"STIME", "2:00"}, {"TEMP", 78}, {"FO2", 32}, {"FO2GAS2", 50}, {"FO2GAS3", 21}, {"SPSI", 3000},
             {"EPSI", 700}, {"AIRCONSUMP", 0.5}, {"TANK1ON", true}, {"TANK2ON", true}, {"TANK3ON", true},
             {"DECOMDIVE", 0}, {"VIOLATION", 0}, {"FIRMWAREREV", "1A"}, {"CUSTDATA2", 773}, {"SNAPSHOT", 2}});
        std::vector<Sample> samples;
        for (int t = 0; t <= 45 * 60; t += 300)
            samples.push_back({{"BTIME", t}, {"DEPTH", int(maxDepthFt * std::sin(3.14159 * t / 2700.0))},
                               {"FO2", 0}, {"SWITCHED", 0}, {"TANKNO", 1 + (t / 300) % 3}, {"NEWSPSI", 3000 - t / 2},
                               {"ATRM", 30}, {"VARI", 18}, {"TLBG", 2}, {"O2BG", 1}, {"NTIME", 75},
                               {"SDEPTH", 0}, {"TEMP", 78}, {"VSTATUS", 0}, {"LOSTLINK", 0}});
        addSamples(id, samples);
        CurrentDiveID = int32_t(id);
        return id;
    }

    // The ink of a printed text in device pixels: its cell without the
    // blanks at either end.
    QRectF ink(const Op& op) const
    {
        const QString trimmed = op.text.trimmed();
        const double lead = real_->textWidth(op.text.left(op.text.indexOf(trimmed)), op.font);
        return QRectF(op.atPx.x() + lead, op.atPx.y(), real_->textWidth(trimmed, op.font),
                      real_->textHeight(op.font));
    }

    // The texts of page 1.
    std::vector<Op> firstPage() const
    {
        std::vector<Op> out;
        for (const Op& op : real_->ops()) {
            if (op.kind == Kind::NewPage)
                break;
            if (op.kind == Kind::Text)
                out.push_back(op);
        }
        return out;
    }

    std::optional<testsupport::DesktopFont> font_;
    printer::RecordingBackend* real_ = nullptr;
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Fonts, Clearance, ::testing::ValuesIn(testsupport::kDesktopFonts), testsupport::fontParamName);

TEST_P(Clearance, SamplesReportTitlesEndBeforeTheRuleBesideThem)
{
    const struct {
        const char* name;
        int model;
        int dataType;
    } kinds[] = {{"three tanks", 6866, 1}, {"one tank", 6787, 1},   {"gas column", 6978, 1},
                 {"gauge dive", 6866, 17}, {"free dive", 6787, 33}, {"DL7 import", 0, 8}};
    for (const Paper& paper : kPapers) {
        for (const auto& kind : kinds) {
            for (const int units : {1, 0}) {
                SCOPED_TRACE(QStringLiteral("%1, %2, %3")
                                 .arg(QLatin1String(paper.name), QLatin1String(kind.name),
                                      units ? "imperial" : "metric")
                                 .toStdString());
                UnitSystem = uint8_t(units);
                dive(kind.model, kind.dataType, 100);
                recordOn(paper);
                PrintDetailsModule::PrintDetails();

                // The column rules of page 1: from the frame's top down to its bottom.
                std::vector<Op> rules;
                for (const Op& op : real_->ops(Kind::Line))
                    if (op.at.x() == op.to.x() && near(op.to.y(), PrintDetailsModule::DetailsBottom)
                        && op.at.y() < PrintDetailsModule::DetailsBottom - 1)
                        rules.push_back(op);
                ASSERT_GE(rules.size(), 4u);
                int titles = 0;
                for (const Op& op : firstPage()) {
                    if (!op.font.bold() || op.text.trimmed().isEmpty())
                        continue;
                    const QRectF title = ink(op);
                    // The nearest rule right of the title's start.
                    double ruleX = 1e9;
                    double halfPen = 0;
                    for (const Op& rule : rules)
                        if (rule.atPx.x() > op.atPx.x() && rule.atPx.x() < ruleX) {
                            ruleX = rule.atPx.x();
                            halfPen = std::max(1, rule.drawWidth) / 2.0;
                        }
                    ASSERT_LT(ruleX, 1e9) << op.text.toStdString();
                    ++titles;
                    const double blank = real_->textWidth(QStringLiteral(" "), op.font);
                    EXPECT_GE(ruleX - halfPen - title.right(), blank - 1)
                        << "\"" << op.text.trimmed().toStdString() << "\" runs into the rule beside it";
                }
                EXPECT_GE(titles, 6) << "the column titles are found";
            }
        }
    }
}

TEST_P(Clearance, DepthTitleStandsClearOfTheDepthLabels)
{
    // The last depth label: "20" and "70" feet, "250" feet, and metres.
    const struct {
        const char* last;
        double maxFt;
        int units;
    } depths[] = {{"20", 19.5, 1}, {"70", 66, 1}, {"250", 212.6, 1}, {"20", 65, 0}, {"70", 212.6, 0}};
    for (const Paper& paper : kPapers) {
        for (const auto& d : depths) {
            SCOPED_TRACE(QStringLiteral("%1, last label %2 %3")
                             .arg(QLatin1String(paper.name), QLatin1String(d.last), d.units ? "FT" : "M")
                             .toStdString());
            UnitSystem = uint8_t(d.units);
            dive(6865, 1, d.maxFt);
            recordOn(paper);
            PrintFrm().PrintNORM();

            std::optional<Op> title;
            std::vector<Op> labels;
            for (const Op& op : firstPage()) {
                if (op.angle == 90)
                    title = op;
                else if (near(op.at.x(), 0.35) && op.at.y() < 4)
                    labels.push_back(op);
            }
            ASSERT_TRUE(title);
            ASSERT_FALSE(labels.empty());
            EXPECT_EQ(labels.back().text, QLatin1String(d.last));
            // Turned a quarter to the left about its cell's top-left corner,
            // the title's cell runs right from its start by the cell's height.
            const double titleRight = title->atPx.x() + std::abs(title->cellHeightPx);
            EXPECT_GE(title->atPx.x(), 0) << "the title stays on the page";
            const double blank = real_->textWidth(QStringLiteral(" "), labels.back().font);
            for (const Op& label : labels) {
                SCOPED_TRACE(label.text.toStdString());
                EXPECT_GE(ink(label).left() - titleRight, blank - 1) << "the title touches the depth label";
            }
            // It still starts one line below the last label and runs up beside it.
            EXPECT_NEAR(title->at.y(), labels.back().at.y() + real_->textHeight(labels.back().font) * 11 /
                                                                  real_->area().height(),
                        0.002);
        }
    }
}
