#pragma once
// The navigation bar: a vertical list of items under group headings, found by
// key, of which at most one carries the selected mark.
//
// A click on an item marks it selected and raises itemClicked. Marking an
// item selected from code (item(key).setSelected(true)) does exactly the
// same: the mark moves to it and itemClicked is raised, also when it was
// marked already, as the program relies on to switch views from code.
// Clearing the mark from code raises nothing; nor does any other property.
// Group headings carry captions but are never marked and raise nothing.
#include "platform/commandbar/CommandBar.h"

#include <QHash>
#include <QWidget>

class QListWidget;
class QListWidgetItem;

namespace commandbar {

class NavigationBar : public QWidget, public ItemOwner {
    Q_OBJECT
public:
    explicit NavigationBar(QWidget* parent = nullptr);
    ~NavigationBar() override;

    Item& addGroup(const QString& key, const QString& caption);
    // An item of the last group added (top level before the first group).
    Item& addItem(const QString& key, const QString& caption);

    // The key of the marked item; empty when none is.
    QString selectedKey() const;

    QListWidget* listWidget() const { return list_; }

signals:
    void itemClicked(const QString& key);

protected:
    void itemPropertyChanged(Item& item, Item::Property property) override;

private:
    friend class NavigationList;
    void activate(QListWidgetItem* row);
    void mark(Item* marked);
    void showMark(QListWidgetItem* row, bool on);
    Item* itemOf(QListWidgetItem* row);

    QListWidget* list_;
    QHash<const Item*, QListWidgetItem*> rows_;
    QString lastGroup_;
};

} // namespace commandbar
