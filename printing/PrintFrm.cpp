#include "printing/PrintFrm.h"

#include "common/Global_Functions_Models.h"
#include "common/Global_Functions_Print.h"
#include "common/base/Global_Functions_Texts.h"
#include "common/base/Global_Functions_Units.h"
#include "common/base/SharedState.h"
#include "common/cRotator.h"
#include "common/logstate/LogState.h"
#include "logdb/RowValues.h"
#include "logdb/SampleTimes.h"
#include "platform/basic/ClampedWhole.h"
#include "printing/PrintFrm_Values.h"
#include "printing/PrintOption.h"
#include "printing/ProductLine.h"
#include "shell/ShellState.h"

#include <QGuiApplication>

#include <algorithm>
#include <cmath>
#include <exception>

using Global_Functions::GetText;
using namespace printvalues;

namespace {

// Interval of an axis from its span: the time axis's table, whose last row
// (above 200, and 0 or less) the depth axis replaces with 50.
double axisStep(double span, double beyond)
{
    if (span > 0 && span <= 10)
        return 1;
    if (span > 10 && span <= 20)
        return 2;
    if (span > 20 && span <= 50)
        return 5;
    if (span > 50 && span <= 100)
        return 10;
    if (span > 100 && span <= 200)
        return 20;
    return beyond;
}

} // namespace

PrintFrm::PrintFrm() : FontName(QGuiApplication::font().family())
{
}

dao::Variant PrintFrm::Dive::col(const char* column) const
{
    return RowValues::typed(*row, QString::fromLatin1(column));
}

QString PrintFrm::Dive::text(const char* column) const
{
    return RowValues::text(*row, QString::fromLatin1(column));
}

void PrintFrm::loadDive()
{
    // The dive CurrentDiveID names, read from its own row: the dives list
    // and CurrentDive may have been left on another one.
    dao::Database& db = openLog();
    dive_ = Dive {};
    dive_.diveId = CurrentDiveID;
    dive_.row = db.openRecordset(QStringLiteral("Select * from DIVEDATA where DIVEID = ")
                                 + QString::number(CurrentDiveID) + QStringLiteral(" ;"));
    if (dive_.row->eof())
        throw dao::DaoError(3021, QStringLiteral("No current record."));
    const auto kind = number(dive_.col("DATATYPE"));
    dive_.wholeType = kind ? basic::clampedWhole<int>(*kind) : 0;
    dive_.dataType = uint8_t(dive_.wholeType & 0x0F);
    const int mode = dive_.wholeType / 16;
    dive_.isGauge = mode == 1;
    dive_.isFree = mode == 2;
    dive_.isNormal = !dive_.isGauge && !dive_.isFree;
    dive_.modelId = basic::clampedFix<int32_t>(orZero(dive_.col("MODELID")));
    dive_.snapshot = uint8_t(std::clamp(basic::RoundHalfEven(orZero(dive_.col("SNAPSHOT"))), 0.0, 255.0));
    const dao::Variant md = dive_.col("MDEPTH");
    const dao::Variant td = dive_.col("TDEPTH");
    if (number(md) && number(td))
        dive_.maxDepth = *number(md) + *number(td) / 16.0;
}

void PrintFrm::PText(double x, double y, const QString& text)
{
    printer::Surface& p = printer::Printer();
    p.setCurrentX(x);
    p.setCurrentY(y);
    p.print(text, true);
}

void PrintFrm::endLine()
{
    printer::Printer().print(QString(), true);
}

void PrintFrm::PrintFooter()
{
    printer::Printer().setFontSize(6);
    PText(0.375, 10.5, kProductLine);
    PText(7.875, 10.5, GetText(448) + QLatin1Char(' ') + QString::number(PageNo));
}

QString PrintFrm::TankONOFF(const dao::Variant& flag)
{
    const auto n = number(flag);
    return n && *n != 0 ? GetText(441) : GetText(439);
}

void PrintFrm::ResamplingTime()
{
    int32_t i = 0;
    while (i < SampleCount) {
        int32_t j = i + 1;
        while (j < SampleCount && SampleTime[size_t(j)] == SampleTime[size_t(i)])
            ++j;
        const int32_t run = j - i;
        if (run >= 2 && j < SampleCount) {
            const double t = SampleTime[size_t(i)];
            const double next = SampleTime[size_t(j)];
            for (int32_t k = 1; k < run; ++k)
                SampleTime[size_t(i + k)] = float(t + double(intDiv((next - t) * k, run)));
        }
        i = j;
    }
}

void PrintFrm::InitArr()
{
    SampleCount = 0;
    MaxTlbg = 0;
    MaxO2bg = 0;
    SampleTime.clear();
    SampleDepth.clear();
    SampleAscent.clear();
    SampleStop.clear();
    PrintMaxDepth = dive_.maxDepth;

    dao::Database& db = openLog();
    SqlText = QStringLiteral("Select BTIME, DEPTH, FO2, SDEPTH, VARI, TLBG, O2BG, SWITCHED from DIVEDETAILS "
                             "where DIVEID = ")
        + QString::number(dive_.diveId) + QStringLiteral(" ORDER BY ORDNO ;");
    struct Row {
        double time, depth, fo2, sdepth, vari, tlbg, o2bg;
        bool switched;
    };
    std::vector<Row> rows;
    {
        // All samples in one read of the engine, columns by position: a
        // four-hour dive has thousands of rows. The transaction only reads;
        // it ends before the repair below writes.
        dao::Transaction read(db);
        const dao::RecordsetPtr samples = db.openRecordset(SqlText, dao::RecordsetType::Snapshot);
        dao::Recordset& rs = *samples;
        const int cols[] = {rs.fieldIndex(QStringLiteral("BTIME")), rs.fieldIndex(QStringLiteral("DEPTH")),
                            rs.fieldIndex(QStringLiteral("FO2")),   rs.fieldIndex(QStringLiteral("SDEPTH")),
                            rs.fieldIndex(QStringLiteral("VARI")),  rs.fieldIndex(QStringLiteral("TLBG")),
                            rs.fieldIndex(QStringLiteral("O2BG")),  rs.fieldIndex(QStringLiteral("SWITCHED"))};
        auto v = [&rs](int column) {
            return orZero(RowValues::typed(rs, column));
        };
        rows.reserve(size_t(std::max(0L, rs.recordCount())));
        for (; !rs.eof(); rs.moveNext())
            rows.push_back(
                {v(cols[0]), v(cols[1]), v(cols[2]), v(cols[3]), v(cols[4]), v(cols[5]), v(cols[6]), v(cols[7]) != 0});
        read.commit();
    }

    // Model 6766 can repeat times; the repaired times are kept in the log
    // (all or none) and used here even when that write fails.
    if (dive_.snapshot > 3 && dive_.modelId == 6766 && !dive_.isFree) {
        std::vector<int32_t> times;
        times.reserve(rows.size());
        for (const Row& r : rows)
            times.push_back(basic::clampedWhole<int32_t>(r.time));
        if (SampleTimes::needsRepair(dive_.modelId, dive_.isFree, dive_.snapshot, times)) {
            for (size_t i = 0; i < rows.size(); ++i)
                rows[i].time = SampleTimes::repairedTime(i);
            try {
                SampleTimes::repair(db, dive_.diveId);
            } catch (const dao::DaoError&) {
                // The log keeps its times; the page still shows the dive.
            }
        }
    }

    if (rows.size() < 3)
        return;
    const size_t n = rows.size() + 2;
    SampleTime.assign(n, 0);
    SampleDepth.assign(n, 0);
    SampleAscent.assign(n, 0);
    SampleStop.assign(n, 0);
    const auto cap = number(PrintMaxDepth);
    double previous = 0;
    int32_t j = 0;
    for (size_t k = rows[0].switched ? 1 : 0; k < rows.size(); ++k) {
        const Row& r = rows[k];
        if (r.time < previous)
            continue;
        previous = r.time;
        SampleStop[size_t(j)] = uint8_t(std::clamp(basic::RoundHalfEven(r.sdepth), 0.0, 255.0));
        double depth = r.switched ? r.depth : double(float(r.depth + r.fo2 / 16.0));
        if (cap && depth > *cap)
            depth = *cap;
        if (dive_.isGauge) {
            if (depth > 400)
                depth = 401;
        } else if (depth > 330) {
            depth = 330;
        }
        SampleDepth[size_t(j)] = Global_Functions::ShowDepth(depth);
        SampleTime[size_t(j)] = float(r.time);
        SampleAscent[size_t(j)] = dive_.isFree ? 0 : uint8_t(basic::clampedWhole<int64_t>(r.vari) & 0x0F);
        MaxTlbg = std::max(MaxTlbg, uint8_t(std::clamp(basic::RoundHalfEven(r.tlbg), 0.0, 255.0)));
        MaxO2bg = std::max(MaxO2bg, uint8_t(std::clamp(basic::RoundHalfEven(r.o2bg), 0.0, 255.0)));
        ++j;
    }
    SampleCount = j;
    if (dive_.snapshot > 3)
        ResamplingTime();
}

void PrintFrm::pageSetup()
{
    printer::Surface& p = printer::Printer();
    p.scale(0, 0, 8.5, 11);
    p.setFontName(FontName);
    p.setFontSize(6);
    p.setFontBold(false);
    p.setFontUnderline(false);
    p.setFontItalic(false);
    p.setOrientation(printer::Portrait);
    p.setCopies(PrintCopies);
    NotesResume = 0;
    HighlightsResume = 0;
    DirectionsResume = 0;
    PageNo = 1;
}

void PrintFrm::drawGraph(const dao::Variant& maxSampleTime)
{
    printer::Surface& p = printer::Printer();

    // Axis maxima. A Null depth or time counts as 0.
    double depthMax = Global_Functions::ShowDepth(orZero(dive_.maxDepth));
    if (depthMax != std::floor(depthMax))
        depthMax = std::floor(depthMax) + 1;
    TimeAxisMax = orZero(dive_.col("BTIME")) * 60;
    const auto mtime = number(maxSampleTime);
    if (above(dive_.col("CUSTDATA3"), 0) && mtime && TimeAxisMax < *mtime)
        TimeAxisMax = *mtime + (dive_.isFree ? 2 : 60);
    // A bottom time below 0 is no span either.
    if (TimeAxisMax <= 0)
        TimeAxisMax = 60;

    FrameWidth = 3.325;
    FrameHeight = 9.5 / 3;
    FrameLeft = OriginX = 0.6125;
    FrameTop = OriginY = 0.5;
    p.setDrawWidth(2);
    p.setDrawStyle(printer::Solid);
    p.setForeColor(0);
    const double right = FrameLeft + FrameWidth;
    const double bottom = FrameTop + FrameHeight;
    p.line(FrameLeft, FrameTop, right, FrameTop);
    p.line(FrameLeft, FrameTop, FrameLeft, bottom);
    p.line(FrameLeft, bottom, right, bottom);
    p.line(right, FrameTop, right, bottom);

    // Time axis: seconds on a short free dive, minutes otherwise.
    const bool seconds = dive_.isFree && TimeAxisMax <= 999;
    const double span = seconds ? TimeAxisMax : double(intDiv(TimeAxisMax, 60));
    TimeStep = axisStep(span, 60);
    TimeTicks = int16_t(intDiv(span, TimeStep) + (intMod(span, TimeStep) > 0 ? 1 : 0));
    if (TimeTicks < 1)
        TimeTicks = 1;
    TimeAxisMax = TimeTicks * TimeStep * (seconds ? 1 : 60);
    TimeScale = FrameWidth / TimeAxisMax;
    Global_Functions::PrintAligned(
        right, 0.125,
        basic::UCase(GetText(667)) + QStringLiteral(" (") + GetText(seconds ? 518 : 409) + QLatin1Char(')'), 1);
    for (int i = 0; i <= TimeTicks; ++i) {
        p.setCurrentX(OriginX + i * (TimeAxisMax / TimeTicks) * TimeScale);
        p.setCurrentY(0.3);
        p.print(plain(i * TimeStep), false);
    }

    // Depth axis. A depth that shows as 0 has no scale: label 0 alone.
    DepthStep = axisStep(depthMax, 50);
    if (depthMax > 0) {
        DepthTicks = int16_t(intDiv(depthMax, DepthStep) + (intMod(depthMax, DepthStep) > 0 ? 1 : 0));
        DepthAxisMax = DepthTicks * DepthStep;
        DepthScale = FrameHeight / DepthAxisMax;
        for (int i = 0; i <= DepthTicks; ++i) {
            p.setCurrentX(0.35);
            p.setCurrentY(OriginY + i * (DepthAxisMax / DepthTicks) * DepthScale);
            p.print(plain(i * DepthStep), true);
        }
    } else {
        DepthTicks = 0;
        DepthAxisMax = 0;
        DepthScale = 0;
        p.setCurrentX(0.35);
        p.setCurrentY(OriginY);
        p.print(plain(0.0), true);
        p.setCurrentY(bottom + p.textHeight());
    }
    // The title, turned, keeps a blank's width from the labels at x 0.35, as
    // two words do: its cell is as wide as the font's size, which leaves no
    // blank between x 0.25 and the labels, and less still on a page squeezed
    // into 8.5 units (A4, a printer's margins). It still starts at LeftY.
    const double titleCell =
        p.scaleX(double(int32_t(std::nearbyint(p.pixelsPerInchY() * p.font().size)) / 72), printer::Pixels,
                 printer::User);
    p.setCurrentX(std::min(0.25, 0.35 - p.textWidth(QStringLiteral(" ")) - titleCell));
    LeftY = p.currentY();
    {
        cRotator rotator;
        rotator.Device(p);
        rotator.Angle(90);
        p.setForeColor(0);
        rotator.PrintText(basic::UCase(GetText(194))
                          + (UnitSystem == 1 ? QStringLiteral(" (FT)") : QStringLiteral(" (M)")));
    }

    // The column divider of page 1 is blue.
    p.setForeColor(0xC00000);
    p.setDrawWidth(1);
    p.line(4.5, 0.125, 4.5, 10.25);

    // The dotted grid.
    p.setDrawWidth(1);
    p.setDrawStyle(printer::Dot);
    p.setForeColor(0);
    for (int i = 1; i < TimeTicks; ++i) {
        const double x = OriginX + i * (TimeAxisMax / TimeTicks) * TimeScale;
        p.line(x, OriginY, x, bottom, 0);
    }
    for (int i = 1; i < DepthTicks; ++i) {
        const double y = OriginY + i * (DepthAxisMax / DepthTicks) * DepthScale;
        p.line(OriginX, y, right, y, 0);
    }
}

void PrintFrm::drawCurve()
{
    // A dive entered by hand has no curve; neither has a dive without
    // samples or without a depth scale.
    if (dive_.dataType == 0 || SampleCount == 0 || DepthAxisMax <= 0)
        return;
    printer::Surface& p = printer::Printer();
    const printer::Color ordinary = printer::rgb(0, 89, 132);
    const printer::Color stop = printer::rgb(255, 0, 0);
    const printer::Color fast = printer::rgb(255, 128, 0);
    p.setDrawStyle(printer::Solid);
    CurveColor = ordinary;
    Global_Functions::InitModelFlag(dao::Variant(dive_.modelId));
    const auto threshold = uint8_t(ModelGraphParams[AscentBarZone1] + ModelGraphParams[AscentBarZone2]);
    p.setDrawWidth(10);
    auto px = [this](int32_t i) {
        return OriginX + SampleTime[size_t(i)] * TimeScale;
    };
    auto py = [this](int32_t i) {
        return OriginY + SampleDepth[size_t(i)] * DepthScale;
    };
    p.line(OriginX, OriginY, px(0), py(0), CurveColor);
    for (int32_t i = 0; i + 1 < SampleCount; ++i) {
        const size_t a = size_t(i);
        if (SampleStop[a] != 0 && SampleStop[a + 1] != 0)
            CurveColor = stop;
        else if (SampleAscent[a] > threshold && SampleDepth[a] > SampleDepth[a + 1])
            CurveColor = fast;
        else
            CurveColor = ordinary;
        p.line(px(i), py(i), px(i + 1), py(i + 1), CurveColor);
    }
    const int32_t last = SampleCount - 1;
    p.setForeColor(CurveColor);
    p.line(px(last), py(last), px(last), OriginY, CurveColor);
    p.setDrawWidth(1);
}

void PrintFrm::pageBreak()
{
    printer::Surface& p = printer::Printer();
    PrintFooter();
    p.newPage();
    PageNo = 2;
    p.setFontSize(8);
    LeftY = 0.5;
    RightY = 0.5;
    p.setDrawWidth(1);
    p.line(4.5, 0.125, 4.5, 10.25);
}

void PrintFrm::PrintNORM()
{
    printer::Surface& p = printer::Printer();
    // However the printout goes, its document ends once.
    printer::EndDocGuard guard(p);
    std::exception_ptr settingsFailure;

    loadDive();
    InitArr();
    GraphMode = 0;
    SqlText = QStringLiteral("Select MAX(DEPTH) as MDEPTH, MAX(BTIME) as MTIME, MAX(NEWSPSI) as MPSI, "
                             "MAX(ATRM) as MATR, MAX(TEMP) as MTEMP from DIVEDETAILS where DIVEID = ")
        + QString::number(dive_.diveId) + QStringLiteral(" ;");
    WorkRs = openLog().openRecordset(SqlText);
    const dao::Variant maxSampleTime = WorkRs->eof() ? dao::Variant() : WorkRs->value(QStringLiteral("MTIME"));

    pageSetup();
    drawGraph(maxSampleTime);
    drawCurve();
    printSummary();
    printTanks();
    printSummaryEnd();
    printGear();

    if (dive_.dataType == 8) {
        pageBreak();
    } else if (Global_Functions::isOwnModel(dive_.modelId)) {
        // A settings block cut short keeps what it printed; the record goes
        // on with page 2, and the failure is reported once the page is out.
        try {
            printSettings();
        } catch (const std::exception&) {
            settingsFailure = std::current_exception();
        }
        pageBreak();
    }
    // Gear rows and accessories that had no room on page 1 go on in the
    // right-hand column of the next page, the accessories after the rows.
    if (GearResume != 0 || AccessoriesResume != 0) {
        if (PageNo == 1)
            pageBreak();
        if (GearResume != 0)
            printGearRest();
        if (AccessoriesResume != 0)
            printAccessoriesRest();
    }
    // Accessories that run down to page 1's last lines leave the notes no
    // room there: the rest of the record starts page 2, as it does when the
    // accessories themselves do not fit.
    if (PageNo == 1 && !notesHaveRoom())
        pageBreak();
    PrintPage2();
    p.endDoc();
    if (settingsFailure)
        std::rethrow_exception(settingsFailure);
}
