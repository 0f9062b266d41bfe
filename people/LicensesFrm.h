#pragma once
// The certification cards panel: the drop-down of the Personal view's
// certification row. It lists the cards stored under SelectedPersonID (0,
// the owner, while the Personal view uses it). Add stores a blank card at
// once; Delete removes the list's selected card at once; the other edits
// stay in the list until the panel closes, when every card is written in one
// transaction and the blank cards are removed. Failures are reported (text
// 280) and leave the log as it was. While the panel exists the visible view
// stays 1, and the main window relays its pop-up Add and Delete here.
#include "logdb/ChildViews.h"

#include <QWidget>

namespace commandbar {
class GridList;
}

class LicensesFrm : public QWidget, public AddDeleteServices {
    Q_OBJECT
public:
    explicit LicensesFrm(QWidget* parent = nullptr);
    ~LicensesFrm() override;

    // The panel while it exists; nullptr when none does.
    static LicensesFrm* shown();

    // Captions, date pattern and the person's cards in date order.
    void Form_Load();
    // Writes the cards; runs once, later calls do nothing.
    void Form_QueryUnload();

    // Adds a blank card dated today, unless the last card is blank already.
    void mnuAdd() override;
    // Deletes the selected card; nothing when no card is selected.
    void mnuDelete() override;

    void LicensesLst_ItemClick(int row);
    void LicensesLst_MouseDown(Qt::MouseButton button);

    commandbar::GridList* LicensesLst = nullptr;
    // The row the diver selected last; -1 after load.
    int SelectedCardRow = -1;

private:
    void addRow(long long id, const QString& date, const QStringList& texts);
    // The Date column's least width: its editor shows the whole date.
    int dateEditorWidth() const;

    bool loaded_ = false;
    bool closed_ = false;
};
