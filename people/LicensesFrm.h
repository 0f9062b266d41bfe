#pragma once
// The certification cards dialog, opened from the Personal view. While it is
// shown the visible view stays 1, and the main window relays its pop-up Add
// and Delete to the shown dialog.
#include "logdb/ChildViews.h"

#include <QDialog>

class LicensesFrm : public QDialog, public AddDeleteServices {
    Q_OBJECT
public:
    explicit LicensesFrm(QWidget* parent = nullptr);
    ~LicensesFrm() override;

    // The dialog while it exists; nullptr when none does.
    static LicensesFrm* shown();

    // Adds a certification row, or deletes the selected one.
    void mnuAdd() override;
    void mnuDelete() override;
};
