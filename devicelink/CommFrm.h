#pragma once
// The transfer dialog: reads a dive computer's settings (CommMode 1), writes
// settings to it (2) or downloads its dives (3). The shell sets CommMode (and
// the add-dive dialog or the settings editor ModelName) and shows it modally
// through ModalForms; it returns when the dialog has closed.
#include <QDialog>
#include <cstdint>

// What the next transfer does: 1 read settings, 2 write settings, 3 download.
inline uint8_t CommMode = 0;
// Set by every dive a download stores; the shell clears it before a download.
inline bool DivesAdded = false;

class CommFrm : public QDialog {
    Q_OBJECT
public:
    explicit CommFrm(QWidget* parent = nullptr);
    ~CommFrm() override;
};
