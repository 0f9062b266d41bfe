// The logbook page of a long dive printed to a PDF file, beside the floor of
// painting the same operations straight onto a PDF QPrinter.
//
//   logbook_page [benchmark flags]
//
// The dive: model 6866, four hours of samples two seconds apart (7,200), three
// tanks, a gear set, nine accessories, three buddies and notes that fill one
// follow-on page, in a log made from the shipped template. A printout is
// PrintFrm::PrintNORM on a PDF backend, from reading the dive to the file
// written. The floor: the operations of one printout, recorded once with the
// recording backend, replayed with QPainter on a 600-dpi PDF QPrinter (one
// pen, font and call per operation). Targets: 200 ms a printout, and 3 times
// the floor.
#include "common/base/Global_Functions_Scrambler.h"
#include "common/base/Global_Functions_Texts.h"
#include "common/base/SharedState.h"
#include "common/base/StringResources.h"
#include "common/logstate/LogState.h"
#include "platform/paths/Paths.h"
#include "platform/printer/Backends.h"
#include "printing/PrintFrm.h"
#include "printing/PrintOption.h"
#include "shell/ShellState.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
// Four hours of samples two seconds apart: 7,200 × 2 s = 14,400 s = 240 minutes, the point where
// the depth profile below returns to zero.
constexpr int kSamples = 7200;

// Mean milliseconds per iteration, written by the two benchmarks and read by main; either stays 0
// if its benchmark is filtered out, and then no table is printed.
double gPrintMs = 0;
double gFloorMs = 0;

QTemporaryDir& folder()
{
    // A function-local static, so the one folder is made on first use and shared by the log and
    // every PDF until the program exits.
    static QTemporaryDir dir;
    return dir;
}

QString pdfPath(const char* name)
{
    return QDir(folder().path()).filePath(QLatin1String(name));
}

// A log with the one dive, made current.
void makeLog()
{
    const QString path = QDir(folder().path()).filePath(QStringLiteral("bench.kbk"));
    // Any earlier log is removed so the template is written out fresh; ScrambleKey must already be
    // loaded, which main does before calling this.
    QFile::remove(path);
    if (!Global_Functions::ScrambleFile(paths::tplFolder() + QStringLiteral("/Kbk.tpl"), path, ScrambleKey))
        qFatal("cannot unscramble the log template");
    LogDatabase = dao::Database::open(path);
    dao::Database& db = *LogDatabase;
    // Every insert below lands in this one transaction, committed only after the last settings
    // row.
    dao::Transaction tx(db);
    QString memo;
    // Ninety numbered lines of notes, bound as the one ? parameter, which is MEMO.
    for (int i = 0; i < 90; ++i)
        memo += QStringLiteral("Note %1: drifted along the wall, a turtle under the ledge.\r\n").arg(i);
    db.execute(QStringLiteral(
        "INSERT INTO DIVEDATA (LIFETIMEDIVENO, DIVENO, DIVEDATE, DIVETIME, MODELID, MODELSERNO, FIRMWAREREV, DATATYPE, "
        "CUSTDATA2, BTIME, CUSTDATA3, STIME, MDEPTH, TDEPTH, AVGDEPTH, TEMP, FO2, FO2GAS2, FO2GAS3, TANK1ON, TANK2ON, "
        "TANK3ON, TID1, TID2, TID3, SPSI, SPSI2, SPSI3, EPSI, EPSI2, EPSI3, AIRCONSUMP, AIRCONSUMP2, AIRCONSUMP3, "
        "BTIME1, BTIME2, BTIME3, AVGDEPTH1, AVGDEPTH2, AVGDEPTH3, SNAPSHOT, DECOMDIVE, VIOLATION, GEAR, REGULATOR, BC, "
        "SUIT, MASK, FINS, BELTWEIGHT, MEMO, HIGHLIGHTS, DIRECTIONS, RESORT, VISIBILITY, AIR) VALUES (57, 1, "
        "'2024/07/14', '09:30', 6866, 4711, '1B', 1, 520, 240, 0, '2:10', 113, 4, 61.5, 72, 32, 50, 21, -1, -1, 0, "
        "1234, 2345, 0, 3000, 3000, 2800, 700, 900, 2800, 0.55, 0.61, 0, 9000, 5400, 0, 70, 40, 0, 0, 1, 0, 'Warm', "
        "'Apex', 'Wing', 'Shorty', 'Low', 'Jets', 12, ?, 'Turtles and a reef shark.', 'North of the pier.', "
        "'Blue Bay', 50, 80)"),
               {memo});
    // The new dive's row id must be read straight after the DIVEDATA insert, before any other
    // insert moves lastInsertRowId; it links the samples, accessories, buddies and settings.
    const long long id = db.lastInsertRowId();
    for (int i = 0; i < kSamples; ++i) {
        // Sample i lies i × 2 seconds in; i = 150 gives minute 5, the end of the descent at 22 a
        // minute (5 × 22 = 110).
        const double minutes = i * 2 / 60.0;
        // Plateaus of 110, 80, 60 and 30, then an ascent of 3 a minute from minute 230: minute 235
        // gives 15.
        double depth = minutes < 5 ? minutes * 22 : minutes < 60 ? 110 : minutes < 120 ? 80 : minutes < 180 ? 60
                                                                                           : minutes < 230 ? 30
                                                                                                           : (240 - minutes) * 3;
        // A ripple of ±2.5, clamped so the depth is never negative near the surface.
        depth = std::max(0.0, depth + 2.5 * std::sin(i / 7.0));
        // DEPTH keeps the whole part and the fifth value the fraction in sixteenths: 44.7 gives 44
        // and int(0.7 × 16) = 11. SDEPTH is 10 only for samples 6600–6899, minutes 220 to 230;
        // VARI is 5 where the ripple's sine is above 0.8.
        db.execute(QStringLiteral("INSERT INTO DIVEDETAILS (DIVEID, ORDNO, BTIME, DEPTH, FO2, SDEPTH, VARI, TLBG, O2BG) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   {id, i + 1, i * 2, std::floor(depth), int((depth - std::floor(depth)) * 16),
                    i >= 6600 && i < 6900 ? 10 : 0, std::sin(i / 7.0) > 0.8 ? 5 : 1, i % 5, i % 3});
    }
    // Each accessory is inserted first, then linked to the dive by the row id that the insert just
    // made.
    for (int a = 0; a < 9; ++a) {
        db.execute(QStringLiteral("INSERT INTO ACCESSORYDATA (ACCESSORY) VALUES (?)"),
                   {QStringLiteral("Accessory %1").arg(a)});
        db.execute(QStringLiteral("INSERT INTO ACCESSORY (ACCESSORYID, DIVEID) VALUES (?, ?)"),
                   {db.lastInsertRowId(), id});
    }
    for (const char* name : {"Bob", "Zoe", "Kim"}) {
        // Each buddy is a USERINFO row of type 4, linked through BUDDIES by its own new row id.
        db.execute(QStringLiteral("INSERT INTO USERINFO (NAME, USERTYPE) VALUES (?, 4)"), {QString::fromLatin1(name)});
        db.execute(QStringLiteral("INSERT INTO BUDDIES (DIVEID, BUDDYID) VALUES (?, ?)"), {id, db.lastInsertRowId()});
    }
    db.execute(QStringLiteral("INSERT INTO DIVE_DC_SETTINGS (DIVEID, UNITS, HOUR, TMT23USE, BUDTID1, BUDTID2, "
                              "TURNPSI, ENDPSI) VALUES (?, 0, 1, 1, 111, 222, 1000, 500)"),
               {id});
    tx.commit();
    // The dive is made current only after the commit.
    CurrentDiveID = int32_t(id);
    OwnerName = QStringLiteral("Ann Diver");
    PrintCopies = 1;
}

void printOnce(const QString& pdf)
{
    // Each call installs a fresh PDF backend and a new form, so a timed printout runs from reading
    // the dive to writing the file.
    printer::Printer().setBackend(std::make_unique<printer::PrinterBackend>(pdf));
    PrintFrm form;
    form.PrintNORM();
}

std::vector<printer::Op> recordOnce()
{
    // The recording backend stays installed after this; printOnce replaces it again on its next
    // call.
    printer::Printer().setBackend(std::make_unique<printer::RecordingBackend>());
    PrintFrm form;
    form.PrintNORM();
    return printer::Printer().backendAs<printer::RecordingBackend>()->ops();
}

// The same operations, painted as plainly as QPainter allows.
void replay(const std::vector<printer::Op>& ops, const QString& pdf)
{
    // Full page at 600 dpi on Letter, so the recorded atPx and toPx positions are drawn without
    // any scaling.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setResolution(600);
    printer.setPageSize(QPageSize(QPageSize::Letter));
    printer.setFullPage(true);
    QPainter painter;
    for (const printer::Op& op : ops) {
        // Red sits in the low byte: 0x336699 gives red 0x99, green 0x66 and blue 0x33.
        const QColor colour(int(op.color & 0xFF), int((op.color >> 8) & 0xFF), int((op.color >> 16) & 0xFF));
        switch (op.kind) {
        case printer::Op::Kind::StartDoc:
            // Painting runs only between StartDoc and EndDoc; ending the painter finishes the PDF.
            painter.begin(&printer);
            break;
        case printer::Op::Kind::NewPage:
            printer.newPage();
            break;
        case printer::Op::Kind::Text: {
            QFont font(op.font.name);
            font.setPointSizeF(op.font.size);
            font.setBold(op.font.bold());
            font.setItalic(op.font.italic);
            font.setUnderline(op.font.underline);
            painter.setFont(font);
            painter.setPen(colour);
            // Text turns about its own origin by -angle, and the ascent offset makes atPx the top
            // of the text rather than its baseline.
            painter.save();
            painter.translate(op.atPx);
            painter.rotate(-op.angle);
            painter.drawText(QPointF(0, painter.fontMetrics().ascent()), op.text);
            painter.restore();
            break;
        }
        case printer::Op::Kind::Line:
            // Dot draws dotted; every other style draws solid.
            painter.setPen(QPen(colour, op.drawWidth, op.drawStyle == printer::Dot ? Qt::DotLine : Qt::SolidLine));
            painter.drawLine(op.atPx, op.toPx);
            break;
        case printer::Op::Kind::EndDoc:
            painter.end();
            break;
        // Other kinds are skipped, so the floor paints only text and lines.
        default:
            break;
        }
    }
}

void BM_LogbookPage(benchmark::State& state)
{
    // A first printout outside the timed loop keeps one-time startup work out of the mean.
    printOnce(pdfPath("warm.pdf"));
    const auto start = Clock::now();
    for (auto _ : state)
        printOnce(pdfPath("page.pdf"));
    // Measured by its own clock over the whole loop, so the mean includes the loop's overhead too.
    gPrintMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / double(state.iterations());
}

void BM_ReplayFloor(benchmark::State& state)
{
    // Recording and a warm-up replay both happen before timing starts; every iteration then
    // replays the same operations.
    const std::vector<printer::Op> ops = recordOnce();
    replay(ops, pdfPath("warm-floor.pdf"));
    const auto start = Clock::now();
    for (auto _ : state)
        replay(ops, pdfPath("floor.pdf"));
    gFloorMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / double(state.iterations());
    state.counters["operations"] = double(ops.size());
}

// Each benchmark runs for at least three seconds.
BENCHMARK(BM_LogbookPage)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_ReplayFloor)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
    // Both strings are loaded before makeLog, which needs ScrambleKey to write out the log.
    ScrambleKey = StringResources::LoadResString(9999);
    DbPassword = StringResources::LoadResString(10000);
    Global_Functions::OpenLanguageDB();
    makeLog();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Met means both conditions hold: for example, 150 ms against a 60 ms floor gives a ratio of
    // 2.5, which is met.
    if (gPrintMs > 0 && gFloorMs > 0) {
        const double ratio = gPrintMs / gFloorMs;
        std::printf("\n| printout | floor | ratio | target |\n|---|---|---|---|\n");
        std::printf("| %.1f ms | %.1f ms | %.2f | <= 200 ms and <= 3x: %s |\n", gPrintMs, gFloorMs, ratio,
                    gPrintMs <= 200 && ratio <= 3 ? "met" : "NOT met");
    }
    // The log is closed before main returns, while the static folder that holds it still exists.
    LogDatabase.reset();
    return 0;
}
