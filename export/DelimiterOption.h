#pragma once
// The export dialog: writes the selected dives as text reports into the
// export folder. The shell only shows it, modally, through ModalForms.
#include <QDialog>

class DelimiterOption : public QDialog {
    Q_OBJECT
public:
    explicit DelimiterOption(QWidget* parent = nullptr);
    ~DelimiterOption() override;
};
