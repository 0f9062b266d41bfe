#pragma once
// The print-choice dialog: the diver picks the dives list (picked when it
// opens), the logbook page or the sample table of the current dive, or the
// owner's personal page. Every way of closing it but OK cancels. The
// printouts of the current dive can't be picked while the Personal,
// DiveComputer or History view is shown.
//
// The dialog also holds the log book sheets with their lifetime-number entry,
// neither of them ever shown: their results are kept for the sheets.
#include <QDialog>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class QRadioButton;
namespace Ui {
class PrintOption;
}

// The choice the dialog left: 0 cancelled, 1 logbook page, 2 sample table,
// 3 dives list, 4 personal page, 5 log book sheets.
inline uint8_t PrintChoice = 0;
// The number of copies taken from the printer dialog; the printouts read it.
inline int16_t PrintCopies = 0;

// The log book sheets' selection. LtdnListSize is the number of dives with a
// lifetime number when the dialog opened and the capacity of LtdnList, whose
// entries 1 to LtdnCount are in use (entry 0 is never used).
// LtdnFrom/LtdnTo: 0 and 0 all dives, -1 and -1 the listed dives, -2 and -2
// an entry that could not be read, else a range with LtdnFrom <= LtdnTo.
inline int32_t LtdnListSize = 0;
inline std::vector<int32_t> LtdnList(1, 0);
inline int32_t LtdnCount = 0;
inline int32_t LtdnFrom = 0;
inline int32_t LtdnTo = 0;

// Reads the sheets' selection into the values above: allDives, or the entry
// of lifetime numbers and ranges ("101,105,300-330"; blanks are ignored).
// Nothing is ever appended past LtdnListSize, and a range stops when the list
// is full.
void ReadLtdnRange(bool allDives, const QString& entry);

class PrintOption : public QDialog {
    Q_OBJECT
public:
    explicit PrintOption(QWidget* parent = nullptr);
    ~PrintOption() override;

    // The option buttons by index: 0 logbook page, 1 sample table, 2 dives
    // list, 3 personal page, 4 log book sheets (hidden).
    QRadioButton* Option1(int index) const;
    // The range choice: 0 all dives, 1 by lifetime number.
    QRadioButton* Option2(int index) const;
    Ui::PrintOption* ui() const { return ui_.get(); }

    void OKCmd_Click();
    void Cancel_Click();

    // OK, however it is pressed: the choice is taken from the options.
    void accept() override;

protected:
    // Esc and the window's close button.
    void reject() override;

private:
    void Option1_Click(int index);
    void Option2_Click(int index);

    std::unique_ptr<Ui::PrintOption> ui_;
};
