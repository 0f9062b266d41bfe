#pragma once
// A status bar of text panes found by key. A pane shows its caption and can
// be hidden on its own; the whole bar is shown and hidden as any widget
// (setVisible), and the panes keep their texts meanwhile.
#include "platform/commandbar/CommandBar.h"

#include <QHash>
#include <QStatusBar>

class QLabel;

namespace commandbar {

class StatusBar : public QStatusBar, public ItemOwner {
    Q_OBJECT
public:
    explicit StatusBar(QWidget* parent = nullptr);
    ~StatusBar() override;

    // A pane, to the right of those added before.
    Item& addPane(const QString& key, const QString& caption = QString());
    QLabel* paneLabel(const QString& key) const;   // throws KeyError

protected:
    void itemPropertyChanged(Item& item, Item::Property property) override;

private:
    QHash<const Item*, QLabel*> panes_;
};

} // namespace commandbar
