#pragma once
// The log book sheets: dives printed as filled-in paper log book pages, drawn
// straight on printer::Printer() in twips. A5_Form prints one dive per
// portrait page; Letter_Form two per landscape page, side by side, the right
// half being the A5 layout 7800 twips further right.
//
// The dives are chosen by the print-choice dialog's selection (LtdnFrom,
// LtdnTo, LtdnList, LtdnCount): all dives, a range or a list of lifetime
// numbers, each printed at most once, in lifetime order. The sheets only
// read the log. An empty (Null) value leaves its field empty; a field's text
// that does not fit its width is cut at a blank. The document is ended
// exactly once on every path; a failure ends it with the pages printed so
// far and reaches the caller; a letter page whose right half was never
// filled because of the failure is dropped.
#include "platform/dao/Dao.h"

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

class LogBookSheet {
public:
    virtual ~LogBookSheet();

    // The value fields and the unit and AM/PM boxes of the page being filled.
    std::vector<QString> Label2;
    std::vector<bool> Opts;
    // Pages printed by the last PrintLogBook.
    int pagesPrinted() const { return pages_; }

    void PrintLogBook();
    // The dive's unit flag: its dive computer's for the maker's four models
    // with their own unit setting, else UnitSystem.
    uint8_t LoadUnitOption(const dao::Variant& diveId, const dao::Variant& modelId);

protected:
    LogBookSheet(int halves);
    // Fills the half (0 left, 1 right) from the current row of SheetRs.
    void fill(int half);
    void clearPage();
    void printPage();
    virtual void walk() = 0;

    dao::RecordsetPtr SheetRs;

private:
    void drawHalf(int half);
    int halves_;
    int pages_ = 0;
};

class A5_Form : public LogBookSheet {
public:
    A5_Form();
    void PrintMe();

protected:
    void walk() override;
};

class Letter_Form : public LogBookSheet {
public:
    Letter_Form();
    void PrintMe(const bool& LeftHalf);

protected:
    void walk() override;
};

namespace LogBookSheets {
// The sheets as the print command would start them for the hidden fifth
// choice: the printer takes the orientation and copies given (PrintCopies
// stays 0), and portrait prints A5 sheets, any other orientation letter sheets.
void PrintSheets(int orientation, int copies);
} // namespace LogBookSheets
