// Values printed smaller to fit their room, on paper in each desktop font, on
// A4 and on Letter: a card number on the personal page, a piece of gear on the
// logbook page and a resort, an operator or a boat in its second part are
// printed whole wherever a size the eye can still read fits them. A value is
// cut with "…" only at the smallest such size, 5 points; one printed larger is
// whole. The printouts go to a real PDF file, recorded on their way there, so
// the sizes and widths are the printer's own; the PDF is read back too.
#include "printing/PrintFrm.h"
#include "printing/PrintPersonalModule.h"
#include "tests/printing/PrintingTestSupport.h"
#include "tests/support/DesktopFonts.h"

#include <QPageSize>

#include <optional>

using namespace printtest;

namespace {

struct Paper {
    const char* name;
    QPageSize::PageSizeId id;
};
const Paper kPapers[] = {{"A4", QPageSize::A4}, {"Letter", QPageSize::Letter}};

// Card numbers of 11 to 18 characters: the card-number column holds about
// twelve at the page's 8 points, so most fit only smaller.
const char* const kCardNumbers[] = {
    "HDS-5-00057",       "KDA-25-0001",       "HDS-25-00057",       "PAD-2025-001",
    "HDS-25-000571",     "KDA-2025-0001",     "HDS-2025-00001",     "NAUI-25-000571",
    "HDS-2025-000571",   "PADI-2025-00001",   "HDS-2025-0000571",   "CMAS-2025-000001",
    "HDS-20250-0000571", "SSI-2025-00000001", "HDS-2025-000057199", "CMAS-DE-2025-00001",
};

// Gear of 17 to 50 characters, for the logbook page's gear block; the value
// column holds about 24 at 8 points. The last of each dive is too long for
// any size: it is cut, at 5 points.
const char* const kGearColumns[] = {"GEAR",  "REGULATOR", "AIRSOURCE", "BC",   "GAUGES",  "SUIT",
                                    "BOOTS", "GLOVES",    "HOOD",      "MASK", "SNORKEL", "FINS"};
const int kGearLabels[] = {414, 493, 696, 697, 331, 546, 698, 336, 343, 394, 534, 315};
const char* const kGear[][12] = {
    {"Cold water twin set with isolator", "Piston first stage, cold water kit", "Octopus on a long hose, yellow",
     "Wing 40 lb with stainless backplate", "Console: pressure, depth and compass",
     "Drysuit trilaminate 7 mm with hood", "Rock boots, 7 mm, hard sole", "Dry gloves with ring system",
     "Hood 9 mm with face seal", "Low volume frameless mask", "Folding snorkel with purge valve",
     "Twin set with isolator manifold, long hose, bungee"},
    {"Single 12 litre steel, DIN valve", "Diaphragm first stage balanced DIN",
     "Diaphragm first stage balanced DIN 300 bar", "Environmentally sealed diaphragm first stage",
     "Air-integrated wrist computer", "Semi-dry 6.5 mm with ankle zips", "Neoprene socks 3 mm",
     "Five-finger neoprene 5 mm", "Hooded vest 5/3 mm with bib", "Twin-lens silicone mask, black", "Classic J snorkel",
     "Split fins, medium, with bungee heel straps and bag"},
};

// A resort, an operator and a boat in the conditions block of the logbook
// page's second part, of the first dive: two fit only smaller, the boat at
// no size.
const char* const kPlaces[] = {
    "Blue Lagoon Resort and Spa of the Eastern Coast",
    "Turtle Bay Divers and Marine Conservation Centre",
    "MV Kalypso of the Northern Reefs Liveaboard Fleet, Deluxe Cabin Class, Upper Deck, Forward",
};

class FittedValues : public PrintTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        PrintTest::SetUp();
        font_.emplace(GetParam());
        ASSERT_TRUE(testsupport::DesktopFont::resolves(GetParam()));
        setOwner(QStringLiteral("Ann Diver"));
    }
    void TearDown() override
    {
        font_.reset();
        PrintTest::TearDown();
    }

    // Prints go to a PDF file of the paper, recorded on their way there.
    QString onPaper(const Paper& paper, const QString& name)
    {
        const QString pdf = dir.file(QStringLiteral("%1-%2.pdf").arg(name, QLatin1String(paper.name)));
        auto backend = std::make_unique<printer::RecordingBackend>(
            std::make_unique<printer::PrinterBackend>(pdf, QPageSize(paper.id)));
        real_ = backend.get();
        printer::Printer().setBackend(std::move(backend));
        printer::Printer().reset();
        return pdf;
    }
    // The printer draws on a recorder again: the PDF file is ended and written.
    void offPaper() { printer::Printer().setBackend(std::make_unique<printer::RecordingBackend>()); }

    // The texts with the page each landed on (1 the first).
    std::vector<std::pair<Op, int>> texts() const
    {
        std::vector<std::pair<Op, int>> out;
        int page = 1;
        for (const Op& op : real_->ops()) {
            if (op.kind == Kind::NewPage)
                ++page;
            else if (op.kind == Kind::Text)
                out.emplace_back(op, page);
        }
        return out;
    }

    // The value as printed in a room of the page's 8.5 units' width: whole,
    // at any size from 5 points on; or its head and "…", at 5 points, where
    // even that size does not fit it whole. Returns whether it was whole.
    bool expectWholeUnlessAtTheFloor(const QString& value, const Op& printed, double room) const
    {
        const QChar ellipsis(0x2026);
        SCOPED_TRACE(QStringLiteral("\"%1\" printed as \"%2\" at %3 points")
                         .arg(value, printed.text)
                         .arg(printed.font.size, 0, 'f', 2)
                         .toStdString());
        EXPECT_GE(printed.font.size, 5.0 - 1e-9);
        const double roomPx = room * real_->area().width() / 8.5;
        if (printed.text == value) {
            EXPECT_LE(real_->textWidth(value, printed.font), roomPx) << "whole, but wider than its room";
            return true;
        }
        EXPECT_TRUE(printed.text.endsWith(ellipsis)) << "neither whole nor cut";
        EXPECT_TRUE(value.startsWith(printed.text.chopped(1))) << "not the value's head";
        EXPECT_DOUBLE_EQ(printed.font.size, 5.0) << "cut, though a size above 5 points was left to try";
        printer::Font floor = printed.font;
        floor.size = 5;
        EXPECT_GT(real_->textWidth(value, floor), roomPx) << "cut, though it fits whole";
        return false;
    }

    std::optional<testsupport::DesktopFont> font_;
    printer::RecordingBackend* real_ = nullptr;
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Fonts, FittedValues, ::testing::ValuesIn(testsupport::kDesktopFonts),
                         testsupport::fontParamName);

TEST_P(FittedValues, AreWholeUnlessPrintedAtTheFloor)
{
    // The cards, dated in the table's order: the personal page prints them so.
    for (size_t i = 0; i < std::size(kCardNumbers); ++i)
        log().execute(
            "INSERT INTO LICENSES (USERID, DATES, LEVELS, AGENCY, CERTNO, INSTRUCTOR) VALUES (0, ?, 'OW', "
            "'KDA', ?, 'Bo')",
            {QStringLiteral("2001/01/%1").arg(i + 1, 2, 10, QLatin1Char('0')), QString::fromLatin1(kCardNumbers[i])});
    std::vector<long long> dives;
    for (size_t d = 0; d < std::size(kGear); ++d) {
        const long long id = addDive({{"LIFETIMEDIVENO", int(7 + d)},
                                      {"DIVENO", 1},
                                      {"DIVEDATE", "2008/05/01"},
                                      {"DIVETIME", "14:05"},
                                      {"MODELID", 0},
                                      {"DATATYPE", 0},
                                      {"MDEPTH", 60},
                                      {"TDEPTH", 0},
                                      {"BTIME", 40},
                                      {"TEMP", 78}});
        for (size_t g = 0; g < std::size(kGearColumns); ++g)
            setValue(id, QLatin1String(kGearColumns[g]), QString::fromUtf8(kGear[d][g]));
        if (d == 0) {
            setValue(id, "RESORT", QString::fromUtf8(kPlaces[0]));
            setValue(id, "OPERATOR", QString::fromUtf8(kPlaces[1]));
            setValue(id, "DIVEBOAT", QString::fromUtf8(kPlaces[2]));
        }
        dives.push_back(id);
    }

    // The values printed whole, to be found on paper.
    QStringList whole;
    const auto check = [&](const QString& value, const Op& printed, double room) {
        if (expectWholeUnlessAtTheFloor(value, printed, room))
            whole << value.trimmed();
    };
    const auto expectOnPaper = [&](const QString& pdf) {
        const QString read = pdfText(pdf);
        for (const QString& value : whole)
            EXPECT_TRUE(read.contains(value)) << value.toStdString() << " is not on paper";
        whole.clear();
    };
    for (const Paper& paper : kPapers) {
        SCOPED_TRACE(paper.name);
        {
            SCOPED_TRACE("personal page");
            const QString pdf = onPaper(paper, QStringLiteral("personal"));
            PrintPersonalModule::PrintPersonal();
            // The card numbers, in their rows' order, in their column.
            const double column = PrintPersonalModule::PersonalColX[3];
            const double room = PrintPersonalModule::PersonalColX[4] - column - 0.05;
            std::vector<Op> numbers;
            for (const auto& [op, page] : texts())
                if (near(op.at.x(), column) && !op.font.bold() && op.text != QLatin1String(" "))
                    numbers.push_back(op);
            EXPECT_EQ(numbers.size(), std::size(kCardNumbers));
            for (size_t i = 0; i < std::min(numbers.size(), std::size(kCardNumbers)); ++i)
                check(QLatin1Char(' ') + QString::fromLatin1(kCardNumbers[i]), numbers[i], room);
            offPaper();
            expectOnPaper(pdf);
        }
        for (size_t d = 0; d < dives.size(); ++d) {
            SCOPED_TRACE(QStringLiteral("logbook page of dive %1").arg(d + 1).toStdString());
            CurrentDiveID = int32_t(dives[d]);
            const QString pdf = onPaper(paper, QStringLiteral("logbook%1").arg(d + 1));
            PrintFrm frm;
            frm.PrintNORM();
            const auto all = texts();
            // Each piece of gear beside its label, wherever the block went;
            // one printed smaller stands a little lower.
            for (size_t g = 0; g < std::size(kGearLabels); ++g) {
                const QString label = T(kGearLabels[g]) + QLatin1Char(':');
                SCOPED_TRACE(label.toStdString());
                const auto at = std::find_if(all.begin(), all.end(), [&](const auto& t) {
                    return t.first.text == label && near(t.first.at.x(), 4.75);
                });
                ASSERT_NE(at, all.end());
                const double halfLine = real_->textHeight(at->first.font) / 2;
                const auto value = std::find_if(all.begin(), all.end(), [&](const auto& t) {
                    return t.second == at->second && near(t.first.at.x(), 6.5)
                        && std::abs(t.first.atPx.y() - at->first.atPx.y()) < halfLine;
                });
                ASSERT_NE(value, all.end());
                check(QString::fromUtf8(kGear[d][g]), value->first, 8.0 - 6.5);
            }
            // The places of the conditions block, each known by its first word.
            for (size_t n = 0; d == 0 && n < std::size(kPlaces); ++n) {
                const QString place = QString::fromUtf8(kPlaces[n]);
                const QString first = place.section(QLatin1Char(' '), 0, 0);
                const auto value = std::find_if(all.begin(), all.end(), [&](const auto& t) {
                    return near(t.first.at.x(), 1.625) && t.first.text.startsWith(first);
                });
                ASSERT_NE(value, all.end()) << place.toStdString();
                check(place, value->first, frm.FrameLeft + frm.FrameWidth - 1.625);
            }
            offPaper();
            expectOnPaper(pdf);
        }
    }
}
