#pragma once
#include <QMainWindow>

// The main window of Keelbook.
class MDI_MainFrm : public QMainWindow {
    Q_OBJECT
public:
    explicit MDI_MainFrm(QWidget* parent = nullptr);

    // Loads the password and scrambling key and opens the language database,
    // before any caption is set.
    static void MDIForm_Initialize();
};
