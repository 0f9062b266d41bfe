#pragma once
// The print-choice dialog: the diver picks the logbook page (1) or the sample
// table (2) of the current dive, the dives list (3, picked when it opens) or
// the owner's personal page (4). Cancel leaves 0. The printouts of the
// current dive can't be picked while the Personal, DiveComputer or History
// view is shown.
#include <QDialog>
#include <cstdint>

class QRadioButton;

// The choice the dialog left: 0 cancelled, else 1 to 4 as above.
inline uint8_t PrintChoice = 0;
// The number of copies taken from the printer dialog; the printouts read it.
inline int16_t PrintCopies = 0;

class PrintOption : public QDialog {
    Q_OBJECT
public:
    explicit PrintOption(QWidget* parent = nullptr);
    ~PrintOption() override;

    // The option buttons by index: 0 logbook page, 1 sample table, 2 dives
    // list, 3 personal page.
    QRadioButton* Option1(int index) const;
    void OKCmd_Click();
    void Cancel_Click();

    // OK, however it is pressed: the choice is taken from the options.
    void accept() override;

protected:
    void reject() override;

private:
    QRadioButton* options_[4] = {};
};
