#pragma once
// The about box: the product and its version, a note, and the maker's logo,
// which opens the maker's web site. AboutShowing (the main window's) is true
// from its load until it closes, however it closes.
#include <QDialog>
#include <QString>

class QLabel;

class frmAbout : public QDialog {
    Q_OBJECT
public:
    // flag: the main window's AboutShowing.
    frmAbout(bool& flag, QWidget* parent = nullptr);
    ~frmAbout() override;

    // The maker's web site the logo opens.
    static QString WebAddress();

    void cmdOK_Click();
    void Image1_Click();

protected:
    void done(int result) override;

private:
    bool& showing_;
};
