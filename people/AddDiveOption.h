#pragma once
// The add-dive dialog: the diver chooses a dive entered by hand or a download
// from a dive computer of a listed model. New dives go at the beginning of
// the lifetime numbering while no dive has a number above 0, else at its end.
// The result is left in AddDiveChoice (1 or 7 by hand, 9 or 15 a download,
// 99 cancelled, the close box and Esc included), NewLTDN, FirstLTDN,
// LastLTDN and, for a download, ModelName and LastModelData (also stored in
// the registry). Nothing is written to the log. Without a listed model the
// download option is disabled and entry by hand is selected.
#include <QDialog>

class QComboBox;
class QRadioButton;

class AddDiveOption : public QDialog {
    Q_OBJECT
public:
    explicit AddDiveOption(QWidget* parent = nullptr);
    ~AddDiveOption() override;

    // Lifetime numbers and the placement, and the model list.
    void InitInfo();
    void OkCmd_Click();
    void Cancel_Click();

    // Option1(0) by hand, Option1(1) download (selected when it opens).
    QRadioButton* Option1(int index) const { return index == 0 ? manual_ : download_; }
    QComboBox* DCList() const { return DCList_; }

    // OK, however it is pressed: the result is taken from the options.
    void accept() override;

protected:
    void reject() override;

private:
    QRadioButton* manual_ = nullptr;
    QRadioButton* download_ = nullptr;
    QComboBox* DCList_ = nullptr;
    bool atBeginning_ = true;
};

// The model picked for the last download shown by the dialog; empty otherwise.
inline QString SelectedModel;
