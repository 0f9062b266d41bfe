#pragma once
// The import dialog: brings dives in from an older log database, from another
// log file or from DAN DL7 files. The shell only shows it, modally, through
// ModalForms; the dialog carries out the whole import.
#include <QDialog>

class ImportDataFrm : public QDialog {
    Q_OBJECT
public:
    explicit ImportDataFrm(QWidget* parent = nullptr);
    ~ImportDataFrm() override;
};
