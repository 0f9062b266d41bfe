/*
 * Shows each status-bar pane as a sunken, framed label, found in panes_ by its item's address.
 * addPane appends the item and its label together, and itemPropertyChanged copies a changed
 * caption, tool tip, enabled or visible state or text colour from the item to that label.
 */
#include "platform/commandbar/StatusBar.h"

#include <QLabel>

namespace commandbar {

StatusBar::StatusBar(QWidget* parent) : QStatusBar(parent) {}

StatusBar::~StatusBar() = default;

Item& StatusBar::addPane(const QString& key, const QString& caption)
{
    Item& item = insertItem(count(), key, ItemType::Label, caption);
    auto* label = new QLabel(caption, this);
    label->setFrameShape(QFrame::StyledPanel);
    label->setFrameShadow(QFrame::Sunken);
    label->setContentsMargins(4, 0, 4, 0);
    addWidget(label);
    panes_.insert(&item, label);
    return item;
}

QLabel* StatusBar::paneLabel(const QString& key) const
{
    return panes_.value(&item(key));
}

void StatusBar::itemPropertyChanged(Item& item, Item::Property property)
{
    QLabel* label = panes_.value(&item);
    // An item with no label of its own has nothing to update.
    if (!label)
        return;
    switch (property) {
    case Item::Property::Caption:
        label->setText(item.caption());
        break;
    case Item::Property::ToolTip:
        label->setToolTip(item.toolTip());
        break;
    case Item::Property::Enabled:
        label->setEnabled(item.isEnabled());
        break;
    case Item::Property::Visible:
        label->setVisible(item.isVisible());
        break;
    case Item::Property::ForeColor: {
        // An invalid colour puts back the bar's own text colour, since the label keeps whatever
        // colour was last set on its palette.
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText,
                         item.foreColor().isValid() ? item.foreColor() : this->palette().color(QPalette::WindowText));
        label->setPalette(palette);
        break;
    }
    // A pane only shows a caption, so these properties change nothing on screen.
    case Item::Property::Pressed:
    case Item::Property::Value:
    case Item::Property::Selected:
    case Item::Property::Entries:
        break;
    }
}

} // namespace commandbar
