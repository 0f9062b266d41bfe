#pragma once
// The logbook page of the current dive, with follow-on pages, on the printer
// (printer::Printer()), PrintCopies copies.
//
// Page 1 holds the profile graph, the dive summary, the tanks, the gear and
// accessories and, for the maker's current models, the dive computer's
// settings; the notes, people, dive types, site table, highlights and
// directions follow, on a page of their own for those models and for DL7
// imports, on page 1 for every other dive, and on follow-on pages where they
// do not fit.
//
// What callers may rely on:
// - Every value printed is of the dive CurrentDiveID names, read from its own
//   DIVEDATA row, whatever row the dives list or CurrentDive stand on.
// - PrintNORM ends its document exactly once on every path. A failure ends
//   the document with what was printed so far and is thrown on to the caller
//   (the print command reports it). A failure in the settings block still
//   lets page 2 print once; the failure is thrown after the document ended.
// - The printout writes nothing to the log but the repaired sample times of
//   a model-6766 dive (SampleTimes::repair), all or none; when that write
//   fails the page is printed from the repaired times in memory.
// - GraphMode is 0 afterwards.
#include "platform/dao/Dao.h"
#include "platform/printer/Printer.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class PrintFrm {
public:
    PrintFrm();

    void PrintNORM();

    // Loads the printed dive's samples into the sample arrays below; samples
    // of fewer than three rows leave SampleCount 0.
    void InitArr();
    // Sets the position and prints the text with a line end.
    void PText(double x, double y, const QString& text);
    // Product line and page number at y 10.5 in 6 pt; the font stays at 6 pt.
    void PrintFooter();
    // Text 441 for a non-zero flag, text 439 for 0 or Null.
    static QString TankONOFF(const dao::Variant& flag);
    // Spreads runs of equal SampleTime values over the gap to the next time.
    void ResamplingTime();
    // The second part of the record from LeftY and RightY, with follow-on
    // pages; prints the footer of every page it ends.
    void PrintPage2();

    // The print font: the application's default family.
    QString FontName;

    // Samples of the printed dive.
    int32_t SampleCount = 0;
    std::vector<float> SampleTime;
    std::vector<float> SampleDepth; // display unit
    std::vector<uint8_t> SampleAscent;
    std::vector<uint8_t> SampleStop;
    uint8_t MaxTlbg = 0;
    uint8_t MaxO2bg = 0;
    dao::Variant PrintMaxDepth; // feet, Null when the row has none

    // Layout state, set afresh by each printout.
    double FrameLeft = 0, FrameTop = 0, FrameWidth = 0, FrameHeight = 0;
    double OriginX = 0, OriginY = 0;
    double TimeAxisMax = 0, TimeStep = 0, TimeScale = 0;
    int16_t TimeTicks = 0;
    double DepthAxisMax = 0, DepthStep = 0, DepthScale = 0;
    int16_t DepthTicks = 0;
    double LeftY = 0;
    double RightY = 0;
    uint8_t PageNo = 1;
    int32_t NotesResume = 0;
    int32_t HighlightsResume = 0;
    int32_t DirectionsResume = 0;
    std::array<double, 3> SavedPos {};
    // Where the accessory names go on after page 1's end (1-based; 0 when
    // they all fit), whether page 1 holds their heading, and how much of
    // their one inch they used there.
    int32_t AccessoriesResume = 0;
    bool AccessoriesHeadingPrinted = false;
    double AccessoriesUsed = 0;
    // The gear row (1-based, of fifteen) that goes on at the top of the next
    // page's right-hand column, the accessories after it (0 when all rows
    // fit on page 1), and whether page 1 holds the block's heading.
    int32_t GearResume = 0;
    bool GearHeadingPrinted = false;
    printer::Color CurveColor = 0;
    QString Txt;

private:
    // The DIVEDATA row of the printed dive and what follows from it.
    struct Dive {
        dao::RecordsetPtr row;
        int32_t diveId = 0;
        int32_t modelId = 0;
        int wholeType = 0; // DATATYPE as stored
        uint8_t dataType = 0; // its low four bits: 0 by hand, 1 downloaded, 8 DL7
        bool isNormal = true, isGauge = false, isFree = false;
        uint8_t snapshot = 0;
        dao::Variant maxDepth; // MDEPTH + TDEPTH / 16, Null when either is
        dao::Variant col(const char* column) const;
        QString text(const char* column) const;
    };
    void loadDive();

    void pageSetup();
    void drawGraph(const dao::Variant& maxSampleTime);
    void drawCurve();
    void printSummary();
    void printSummaryEnd();
    void printTanks();
    // The gear block and the accessories in the right-hand column from the
    // current line, as far as the page's end leaves room.
    void printGear();
    // Labels, then values, of the gear rows from 0-based `from` while a line
    // ends above `end`, and the empty line below them; the first row not
    // printed.
    size_t printGearRows(size_t from, double end);
    // The gear rows page 1 had no room for, at RightY on the next page.
    void printGearRest();
    void printSettings();
    // The accessory names from 1-based position start, flowed over the
    // right-hand column until their inch is used or the page ends.
    void flowAccessories(int32_t start);
    // The names page 1 had no room for, at RightY on the next page.
    void printAccessoriesRest();
    void pageBreak();
    // Ends the line: the position moves one line down.
    void endLine();

    // Flows the text from 1-based position start between left and right;
    // stop tells after each character whether the section must stop there.
    // A continued text then prints the marker and the result is the position
    // to resume from; otherwise (and when the text ran out) 0. With
    // pageEnd, a line that would pass the left block's page end goes on after
    // a page break, under the section's label and a "continued" line when a
    // label is given.
    int32_t flow(const QString& text, double left, double right, int32_t start,
                 const std::function<bool(double startY, double y)>& stop, bool continued, bool pageEnd,
                 const QString& label = QString());
    // A section's underlined label and the italic "continued" line below it.
    void continuedHeading(const QString& label);
    // Breaks the page unless `lines` lines of the left block from here end
    // above the page's end, or above `end`.
    void leftBlockRoom(double lines = 1);
    void leftBlockRoom(double lines, double end);
    // Whether the notes, from RightY, have room on this page for their
    // heading and, when they have any text, for its first line whole.
    bool notesHaveRoom() const;
    void newFollowOnPage();
    void printPeople();
    void printSiteTable();
    void followOn(int32_t& resume, const QString& label, const QString& text);

    Dive dive_;
    QString accessoryNames_;
    // The gear block's rows: label, and value (none for rows 2 to 15 of a
    // dive without a gear set).
    struct GearRow {
        QString label;
        std::optional<QString> value;
    };
    std::vector<GearRow> gearRows_;
};
