// Every printout, over the kinds of dive that stretch it (one and three
// tanks, many people, many accessories, long notes, metric and imperial, a
// long log), measured with the real fonts, in each desktop font: no printed
// text overlaps another, is crossed by a rule, reaches into the footer or
// leaves the page, and every row of the logbook page's gear block is printed.
#include "printing/LogBookSheets.h"
#include "printing/PrintDetailsModule.h"
#include "printing/PrintDivesListModule.h"
#include "printing/PrintFrm.h"
#include "printing/PrintPersonalModule.h"
#include "tests/printing/DialogPrinter.h"
#include "tests/printing/OverlapCheck.h"
#include "tests/printing/PrintingTestSupport.h"
#include "tests/support/DesktopFonts.h"

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPageSize>
#include <QPrinter>

#include <functional>
#include <optional>

using namespace printtest;

namespace {

// A fixture run once for each name in testsupport::kDesktopFonts. Each test prints into a recorder
// that measures with that font, then passes the recorded ops to overlap::overprints.
class Overprint : public PrintTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        PrintTest::SetUp();
        // The DesktopFont is built and held in font_ before resolves is asked. If the assertion
        // fails, SetUp stops and gtest skips the test body.
        font_.emplace(GetParam());
        ASSERT_TRUE(testsupport::DesktopFont::resolves(GetParam()));
        // A long, hyphenated owner name gives any printout that shows the owner a wide value to
        // fit.
        OwnerName = QStringLiteral("Annabelle Wetherington-Diver");
        setOwner(OwnerName);
    }
    void TearDown() override
    {
        // Released before the base TearDown, the reverse of the order SetUp builds them in.
        font_.reset();
        PrintTest::TearDown();
    }

    // The font's name in the names of kept files.
    static QString fontTag() { return QString::fromLatin1(GetParam()).remove(QLatin1Char(' ')); }

    // Prints go to a recorder that measures with the real fonts.
    printer::RecordingBackend& recordReal()
    {
        // Unlike a default Device, this one sets fontMetrics, so text sizes come from the
        // installed fonts rather than fixed advances.
        printer::RecordingBackend::Device device;
        device.fontMetrics = true;
        auto backend = std::make_unique<printer::RecordingBackend>(device);
        // A non-owning pointer is taken before ownership moves into Printer. It stays valid only
        // until some later setBackend replaces this backend.
        real_ = backend.get();
        printer::Printer().setBackend(std::move(backend));
        // The reset follows setBackend so the printout starts from the printer's initial state on
        // the new backend.
        printer::Printer().reset();
        return *real_;
    }

    // footerTop is the y, in page units, where the footer starts. The sheets pass 100, which lies
    // below any page, so no text there counts as reaching the footer.
    void expectNoOverprint(double footerTop)
    {
        // Without this check, a printout that recorded no text would pass with nothing to compare.
        ASSERT_GT(real_->count(Kind::Text), 0);
        const QStringList found = overlap::overprints(*real_, footerTop);
        // Only the first 12 findings are shown, and "..." marks that more were cut.
        EXPECT_TRUE(found.isEmpty()) << found.mid(0, 12).join(QLatin1Char('\n')).toStdString()
                                     << (found.size() > 12 ? "\n..." : "");
    }

    // The table and column names are spliced into the SQL by arg; only the two ids are bound.
    // Returning id lets the call wrap addPerson or lastInsertRowId inline.
    static long long link(const QString& table, const QString& column, long long diveId, long long id)
    {
        log().execute(QStringLiteral("INSERT INTO %1 (DIVEID, %2) VALUES (?, ?)").arg(table, column), {diveId, id});
        return id;
    }

    // A dive with everything a diver can pile on it.
    long long fullDive(int model, int dataType, bool many, bool withSamples = true)
    {
        // One write of the log for the whole dive.
        dao::Transaction tx(log());
        // Every column the printouts read is filled: all three tanks switched on with pressures,
        // ids and times, nonzero weights and each gear field. The gear strings are the ones
        // expectEveryGearRow looks for beside their labels.
        const long long id = addDive(
            {{"LIFETIMEDIVENO", 1234}, {"DIVENO", 12}, {"DIVEDATE", "2008/05/01"}, {"DIVETIME", "14:05"},
             {"MODELID", model}, {"MODELSERNO", 987654}, {"DATATYPE", dataType}, {"MDEPTH", 212}, {"TDEPTH", 9},
             {"AVGDEPTH", 98.5}, {"BTIME", 148}, {"STIME", "12:34"}, {"TEMP", 48}, {"FO2", 32}, {"FO2GAS2", 50},
             {"FO2GAS3", 99}, {"SPSI", 3442}, {"EPSI", 512}, {"SPSI2", 3000}, {"EPSI2", 800}, {"SPSI3", 2900},
             {"EPSI3", 1100}, {"TID1", 123456}, {"TID2", 654321}, {"TID3", 111111}, {"TANK1ON", 1},
             {"TANK2ON", 1}, {"TANK3ON", 1}, {"BTIME1", 4500}, {"BTIME2", 2754}, {"BTIME3", 1111},
             {"AVGDEPTH1", 88.25}, {"AVGDEPTH2", 77.75}, {"AVGDEPTH3", 12.5}, {"AIRCONSUMP", 0.4943431},
             {"AIRCONSUMP2", 0.4943431}, {"AIRCONSUMP3", 1.2345678}, {"DECOMDIVE", 1}, {"VIOLATION", 1},
             {"FIRMWAREREV", "1A"}, {"CUSTDATA2", 773}, {"SNAPSHOT", 2}, {"GEAR", "Cold water twin set"},
             {"BELTWEIGHT", 28}, {"INTWEIGHT", 12}, {"OTHERWEIGHT", 4}, {"REGULATOR", "Deep Breather Mk XXV"},
             {"AIRSOURCE", "Octopus Extra Long Hose"}, {"BC", "Wing 40 lb"}, {"GAUGES", "Console"},
             {"SUIT", "Drysuit trilaminate 7 mm"}, {"BOOTS", "Rock boots"}, {"GLOVES", "Dry gloves"},
             {"HOOD", "Hood 9 mm"}, {"MASK", "Low volume"}, {"SNORKEL", "None"}, {"FINS", "Jet fins XL"},
             {"PSIGROUPIN", "S"}, {"PSIGROUPOUT", "S"}, {"N1", 20}});
        // One block of about two hundred characters, repeated below to build the long notes.
        const QString words = QStringLiteral(
            "Drifted along the wall past the big gorgonians, a turtle asleep under the ledge and a shoal of "
            "barracuda circling above; the current picked up near the corner so we turned early. ");
        QString memo;
        QString highlights;
        // With many, memo gets 40 copies and a CRLF after every fifth (i = 4, 9, …, 39), so 8 line
        // breaks. Without it, memo is one copy with no break.
        for (int i = 0; i < (many ? 40 : 1); ++i) {
            memo += words;
            if (i % 5 == 4)
                memo += QStringLiteral("\r\n");
        }
        // Highlights are 8 copies or 1. When many is set, directions reuse them below.
        for (int i = 0; i < (many ? 8 : 1); ++i)
            highlights += words;
        setValue(id, "MEMO", memo);
        setValue(id, "HIGHLIGHTS", highlights);
        setValue(id, "DIRECTIONS", many ? highlights : QStringLiteral("Left at the pier"));
        if (many) {
            setValue(id, "RESORT", QStringLiteral("Blue Lagoon Resort and Spa of the Eastern Coast Hotel"));
            setValue(id, "OPERATOR", QStringLiteral("Turtle Bay Divers and Marine Conservation Centre"));
            setValue(id, "DIVEBOAT", QStringLiteral("MV Kalypso of the Northern Reefs Liveaboard Fleet"));
            setValue(id, "GPS", QStringLiteral("N 36 deg 23.4567 min, E 025 deg 26.7890 min (WGS 84)"));
        }
        // For each i, one buddy, one crew member and one captain are linked. That is 90 people
        // when many is set, 6 when not.
        const int people = many ? 30 : 2;
        for (int i = 0; i < people; ++i) {
            link("BUDDIES", "BUDDYID", id, addPerson(QStringLiteral("Buddy Maximilian Oberhauser %1").arg(i), 4));
            link("CREWS", "CREWID", id, addPerson(QStringLiteral("Crew Wilhelmina Ashcroft %1").arg(i), 3));
            link("CAPTAIN", "CAPID", id, addPerson(QStringLiteral("Captain Bartholomew %1").arg(i), 2));
        }
        // Each accessory and dive type is first inserted into its data table. The join row then
        // takes the new row's id from lastInsertRowId.
        for (int i = 0; i < (many ? 60 : 2); ++i) {
            log().execute("INSERT INTO ACCESSORYDATA (ACCESSORY) VALUES (?)",
                          {QStringLiteral("Underwater torch %1 with spare batteries").arg(i)});
            link("ACCESSORY", "ACCESSORYID", id, log().lastInsertRowId());
            log().execute("INSERT INTO DIVETYPEDATA (TYPEDATA) VALUES (?)",
                          {QStringLiteral("Wreck penetration %1").arg(i)});
            link("DIVETYPES", "TYPEID", id, log().lastInsertRowId());
        }
        // Only these two models get a DIVE_DC_SETTINGS row.
        if (model == 6866 || model == 6787)
            log().execute("INSERT INTO DIVE_DC_SETTINGS (DIVEID, UNITS, HOUR, MAXDEPTH, MAXDEPTH_M, TMT23USE, "
                          "BUDTID1, BUDTID2, TURNPSI, ENDPSI) VALUES (?, 0, 1, 330, 100, 1, 123456, 654321, 1500, "
                          "500)",
                          {id});
        // One sample per minute from 0 to 8880 s, so 149 samples, or none when withSamples is
        // false. Depth follows a half sine peaking at 200 mid-dive. TANKNO cycles 1, 2, 3. NEWSPSI
        // falls 12 per minute, from 3000 to 1224. LOSTLINK is set on even minutes.
        std::vector<Sample> samples;
        for (int t = 0; withSamples && t <= 148 * 60; t += 60)
            samples.push_back({{"BTIME", t}, {"DEPTH", 200 * std::sin(3.14159 * t / (148 * 60.0))}, {"FO2", 0},
                               {"SWITCHED", 0}, {"TANKNO", 1 + (t / 60) % 3}, {"NEWSPSI", 3000 - t / 5},
                               {"ATRM", 30}, {"VARI", 18}, {"TLBG", 2}, {"O2BG", 3}, {"NTIME", 75}, {"SDEPTH", 10},
                               {"TEMP", 48}, {"VSTATUS", 0}, {"LOSTLINK", t % 120 == 0}});
        addSamples(id, samples);
        // Everything above is committed in one write.
        tx.commit();
        // The printouts print CurrentDiveID, so the newest dive built is the one printed.
        CurrentDiveID = int32_t(id);
        return id;
    }

    // Each of the gear block's fifteen labels printed once in the right-hand
    // column, and the items of fullDive's gear set beside theirs: a row run
    // off the paper or lost at a page break shows here.
    void expectEveryGearRow()
    {
        // Page numbers start at 1 and go up by one at each NewPage op. Text ops before the first
        // NewPage belong to page 1.
        std::vector<std::pair<Op, int>> texts; // with their page
        int page = 1;
        for (const Op& op : real_->ops()) {
            if (op.kind == Kind::NewPage)
                ++page;
            else if (op.kind == Kind::Text)
                texts.emplace_back(op, page);
        }
        // Rows whose item is nullptr have only their label checked.
        const struct {
            int label;
            const char* item; // nullptr: not checked
        } rows[] = {{414, "Cold water twin set"},
                    {609, nullptr},
                    {354, nullptr},
                    {446, nullptr},
                    {493, "Deep Breather Mk XXV"},
                    {696, "Octopus Extra Long Hose"},
                    {697, "Wing 40 lb"},
                    {331, "Console"},
                    {546, "Drysuit trilaminate 7 mm"},
                    {698, "Rock boots"},
                    {336, "Dry gloves"},
                    {343, "Hood 9 mm"},
                    {394, "Low volume"},
                    {534, nullptr},
                    {315, "Jet fins XL"}};
        // Across all pages, exactly one text must match the label at x 4.75. A count of zero means
        // a lost row; two means a row printed twice.
        for (const auto& row : rows) {
            const QString label = T(row.label) + QLatin1Char(':');
            SCOPED_TRACE(label.toStdString());
            std::optional<std::pair<Op, int>> found;
            int count = 0;
            for (const auto& t : texts)
                if (t.first.text == label && near(t.first.at.x(), 4.75)) {
                    found = t;
                    ++count;
                }
            // ASSERT stops at the first bad row, so found is set for the lines below.
            ASSERT_EQ(count, 1);
            if (!row.item)
                continue;
            // A value printed smaller to fit stands a little lower.
            const double halfLine = real_->textHeight(found->first.font) / 2;
            QString value;
            for (const auto& t : texts)
                if (t.second == found->second && near(t.first.at.x(), 6.5)
                    && std::abs(t.first.atPx.y() - found->first.atPx.y()) < halfLine)
                    value += t.first.text;
            EXPECT_EQ(value, QLatin1String(row.item));
        }
    }

    // Optional so SetUp can build it from the test parameter and TearDown can release it before
    // the base.
    std::optional<testsupport::DesktopFont> font_;
    // Not owned. It is set by recordReal, or in the dialog test by throughPrintDialog.
    printer::RecordingBackend* real_ = nullptr;
};

} // namespace

// fontParamName gives each font's run its name in gtest's output.
INSTANTIATE_TEST_SUITE_P(Fonts, Overprint, ::testing::ValuesIn(testsupport::kDesktopFonts), testsupport::fontParamName);

TEST_P(Overprint, LogbookPageOfEveryKindOfDive)
{
    const struct {
        const char* name;
        int model;
        int dataType;
    } kinds[] = {
        {"entered by hand", 0, 0},         {"one tank, a model outside the five", 6787, 1},
        {"three tanks", 6866, 1},          {"imported from a DL7 file", 0, 8},
        {"gauge dive", 6866, 17},          {"free dive", 6787, 33},
    };
    // Six kinds, plain and piled up, imperial and metric: 24 logbook pages per font.
    for (const auto& kind : kinds) {
        for (const bool many : {false, true}) {
            for (const int units : {1, 0}) {
                SCOPED_TRACE(QStringLiteral("%1, %2, %3")
                                 .arg(QLatin1String(kind.name), many ? "piled up" : "plain",
                                      units ? "imperial" : "metric")
                                 .toStdString());
                // Per the trace text, 1 is imperial and 0 metric.
                UnitSystem = uint8_t(units);
                // Each pass adds another dive. CurrentDiveID moves to it, so the page shows this
                // pass's dive.
                fullDive(kind.model, kind.dataType, many);
                // A fresh recorder per pass, so each check sees only this printout's ops.
                recordReal();
                PrintFrm().PrintNORM();
                expectNoOverprint(10.5);
                expectEveryGearRow();
            }
        }
    }
}

TEST_P(Overprint, DivesListOf150Dives)
{
    // By i % 3 the dives cycle through model 6866 with data type 1, 6787 with 1, and 0 with 0.
    // None gets samples.
    for (int i = 0; i < 150; ++i) {
        const long long id = fullDive(i % 3 == 0 ? 6866 : i % 3 == 1 ? 6787 : 0, i % 3 == 2 ? 0 : 1, false, false);
        // fullDive gives every dive 1234. This replaces it with 1000 to 1149, so each row's number
        // differs.
        setValue(id, "LIFETIMEDIVENO", 1000 + i);
    }
    // Both unit systems print the same 150 dives, each pass into a new recorder.
    for (const int units : {1, 0}) {
        SCOPED_TRACE(units ? "imperial" : "metric");
        UnitSystem = uint8_t(units);
        recordReal();
        PrintDivesListModule::PrintDivesList();
        expectNoOverprint(8.25);
    }
}

TEST_P(Overprint, SamplesReportOfEveryKindOfDive)
{
    // Five model and data-type pairs, each in both unit systems: 10 reports per font.
    for (const auto& [model, dataType] : std::vector<std::pair<int, int>>{{6866, 1}, {6787, 1}, {6866, 17},
                                                                           {6787, 33}, {0, 8}}) {
        for (const int units : {1, 0}) {
            SCOPED_TRACE(QStringLiteral("model %1, kind %2, %3").arg(model).arg(dataType).arg(units).toStdString());
            UnitSystem = uint8_t(units);
            fullDive(model, dataType, false);
            recordReal();
            PrintDetailsModule::PrintDetails();
            expectNoOverprint(8.25);
        }
    }
}

TEST_P(Overprint, PersonalPageWithManyCards)
{
    // Forty certifications for user 0, each with a numbered level and certificate number.
    for (int i = 0; i < 40; ++i)
        log().execute("INSERT INTO LICENSES (USERID, LEVELS, AGENCY, DATES, INSTRUCTOR, CERTNO) VALUES (0, ?, ?, "
                      "?, ?, ?)",
                      {QStringLiteral("Advanced Open Water Diver %1").arg(i), QStringLiteral("Agency"),
                       QStringLiteral("2001/02/03"), QStringLiteral("Instructor Longname"),
                       QStringLiteral("CERT-%1").arg(i)});
    recordReal();
    PrintPersonalModule::PrintPersonal();
    expectNoOverprint(10.5);
}

TEST_P(Overprint, LogBookSheets)
{
    // Three dives: model 0 with data type 0, plain; 6866 with 1, plain; and model 0 with 0, piled
    // up.
    for (int i = 0; i < 3; ++i)
        fullDive(i == 1 ? 6866 : 0, i == 1 ? 1 : 0, i == 2);
    for (const int orientation : {printer::Portrait, printer::Landscape}) {
        SCOPED_TRACE(orientation);
        // Both set to 0 before each print, so the landscape pass starts from the same values as
        // the portrait one.
        LtdnFrom = LtdnTo = 0;
        recordReal();
        LogBookSheets::PrintSheets(orientation, 1);
        // A footerTop below any page: no sheet text counts as reaching a footer.
        expectNoOverprint(100);
    }
}

// The dialog's printer is not the tidy PDF printer above: its own
// resolution, margins and page layout, on A4 as most divers print and on
// Letter. Every printout goes through it as Print to File sets it up, and
// what lands in the file is checked and comes out on that paper.
TEST_P(Overprint, EveryPrintoutThroughThePrintDialogOnA4AndLetter)
{
    // Each printout with the y its footer starts at, matching the values the separate tests above
    // use.
    const struct {
        const char* name;
        double footerTop;
        std::function<void()> print;
    } printouts[] = {
        {"logbook", 10.5,
         [] {
             PrintFrm().PrintNORM();
         }},
        {"samples", 8.25,
         [] {
             PrintDetailsModule::PrintDetails();
         }},
        {"diveslist", 8.25,
         [] {
             PrintDivesListModule::PrintDivesList();
         }},
        {"personal", 10.5,
         [] {
             PrintPersonalModule::PrintPersonal();
         }},
        {"sheets", 100,
         [] {
             LogBookSheets::PrintSheets(printer::Landscape, 1);
         }},
    };
    // When KB_PRINT_DIR is set, the PDFs are kept there under readable names. Otherwise they go to
    // the test's temporary directory.
    const QString keep = qEnvironmentVariable("KB_PRINT_DIR");
    // A dive with a profile, three tanks and the dive computer's settings.
    fullDive(6866, 1, false);
    // Each paper with its upright and across sizes in points, as pdfinfo prints them. Either one
    // passes.
    for (const auto& [paper, size] : {std::pair {QPageSize::A4, QStringList {"595 x 842", "842 x 595"}},
                                      std::pair {QPageSize::Letter, QStringList {"612 x 792", "792 x 612"}}}) {
        for (const int units : {1, 0}) {
            UnitSystem = uint8_t(units);
            for (const auto& p : printouts) {
                // For example "logbook-a4-imperial-" followed by the font's name with its spaces
                // removed.
                const QString name = QStringLiteral("%1-%2-%3")
                                         .arg(QLatin1String(p.name), paper == QPageSize::A4 ? "a4" : "letter",
                                              units ? "imperial" : "metric")
                    + QLatin1Char('-') + fontTag();
                SCOPED_TRACE(name.toStdString());
                const QString pdf = QDir(keep.isEmpty() ? dir.path() : keep).filePath(name + QStringLiteral(".pdf"));
                // real_ becomes the recorder throughPrintDialog returns; a null result fails the
                // test here.
                real_ = dialogprinter::throughPrintDialog(pdf, paper);
                ASSERT_TRUE(real_);
                printer::Printer().reset();
                p.print();
                expectNoOverprint(p.footerTop);
                // Only the logbook entry has gear rows to check.
                if (p.footerTop == 10.5 && QLatin1String(p.name) == QLatin1String("logbook"))
                    expectEveryGearRow();
                // Upright or across, on the paper chosen.
                const QString info = run("pdfinfo", {pdf});
                EXPECT_TRUE(info.contains(size.at(0)) || info.contains(size.at(1))) << info.toStdString();
                // After each printout, the printer gets a plain recorder, so the next pass does
                // not reuse this pass's dialog backend.
                printer::Printer().setBackend(std::make_unique<printer::RecordingBackend>());
            }
        }
    }
}

// A diver prints one thing after another in one sitting, each time through
// the dialog onto the same system printer, as the program keeps it. A new
// printout must not start where the last one left off: the profile's frame
// of the logbook page is seen where the page draws it, after the landscape
// dives list and after another logbook page.
TEST_P(Overprint, LogbookFrameInPlaceAfterEarlierPrintoutsOnTheSamePrinter)
{
    fullDive(6866, 1, false);
    // The reference to the QPrinter is taken before ownership moves, so the test can keep setting
    // it up and redirecting its file.
    auto owned = std::make_unique<printer::PrinterBackend>();
    QPrinter& system = owned->qprinter();
    system.setPageSize(QPageSize(QPageSize::A4));
    printer::Printer().setBackend(std::move(owned));
    printer::Printer().reset();
    const QString keep = qEnvironmentVariable("KB_PRINT_DIR");
    const QDir out(keep.isEmpty() ? dir.path() : keep);
    const struct {
        const char* name;
        std::function<void()> print;
    } earlier[] = {
        {"dives list", [] { PrintDivesListModule::PrintDivesList(); }},
        {"logbook page", [] { PrintFrm().PrintNORM(); }},
    };
    // For each earlier printout, the same QPrinter is first pointed at before.pdf and the earlier
    // print runs. It is then pointed at this case's file for the logbook page.
    for (const auto& first : earlier) {
        SCOPED_TRACE(first.name);
        ASSERT_TRUE(dialogprinter::printToFile(system, out.filePath(QStringLiteral("before.pdf"))));
        first.print();
        const QString pdf =
            out.filePath(QStringLiteral("logbook-after-%1-%2.pdf").arg(QLatin1String(first.name), fontTag()));
        ASSERT_TRUE(dialogprinter::printToFile(system, pdf));
        PrintFrm().PrintNORM();

        // Page 1 as a diver sees it, in grey at 100 dots per inch.
        constexpr double dpi = 100;
        const QString stem = dir.file(QStringLiteral("page"));
        // Renders page 1 in grey to stem.pgm. -singlefile leaves the page number out of the file
        // name.
        run("pdftoppm", {"-gray", "-r", QString::number(dpi), "-f", "1", "-l", "1", "-singlefile", pdf, stem});
        const QImage page(stem + QStringLiteral(".pgm"));
        ASSERT_FALSE(page.isNull());
        // The page's 8.5 by 11 units cover the printable area.
        const QRectF paint = system.pageLayout().paintRectPoints();
        // Maps page units into pixels. The fraction of the 8.5 by 11 page is placed in the paint
        // rectangle in points, then scaled by dpi/72. For example, x = 8.5 lands at paint.right()
        // * 100 / 72.
        auto at = [&](double x, double y) {
            return QPointF((paint.left() + x / 8.5 * paint.width()) * dpi / 72,
                           (paint.top() + y / 11 * paint.height()) * dpi / 72);
        };
        // Checks a 5 by 5 pixel square around the point, so a rule a pixel or two off still
        // counts. Any valid pixel darker than 160 on the 0–255 grey scale is ink.
        auto inked = [&](QPointF p) {
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) {
                    const QPoint q(int(std::lround(p.x())) + dx, int(std::lround(p.y())) + dy);
                    if (page.valid(q) && qGray(page.pixel(q)) < 160)
                        return true;
                }
            return false;
        };
        // The frame runs from x 0.6125 to 3.9375 and from y 0.5 to about 3.667 page units.
        const double left = 0.6125, top = 0.5, right = left + 3.325, bottom = top + 9.5 / 3;
        const struct {
            const char* side;
            QPointF from, to;
        } sides[] = {{"top", {left, top}, {right, top}},
                     {"left", {left, top}, {left, bottom}},
                     {"bottom", {left, bottom}, {right, bottom}},
                     {"right", {right, top}, {right, bottom}}};
        for (const auto& s : sides) {
            SCOPED_TRACE(s.side);
            int gaps = 0;
            // Nineteen points at twentieths of each side, ends left out, so a corner can't stand
            // in for a side. Each point without ink counts as a gap.
            for (int i = 1; i < 20; ++i) {
                const QPointF p = s.from + (s.to - s.from) * (i / 20.0);
                gaps += inked(at(p.x(), p.y())) ? 0 : 1;
            }
            EXPECT_EQ(gaps, 0) << "the frame's side is missing";
        }
    }
}
