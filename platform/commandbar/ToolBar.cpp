/*
 * Builds and drives the Qt controls behind a tool bar's keyed items. `create` registers each item
 * through `insertItem`, makes the matching action, widget or menu for its type, and records them
 * in `parts_` under the item's address. `itemPropertyChanged` later maps each property change onto
 * those parts. Clicks from actions, split buttons and program-set selection all pass through
 * `clicked`, which raises `itemClicked`. A text box's arrow goes through `requestDropDown`, which
 * raises `dropDownRequested` and remembers the key, so that `showDropDownPanel` can anchor the
 * `DropDownHost` under that item.
 */
#include "platform/commandbar/ToolBar.h"

#include "platform/commandbar/DropDownHost.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QToolButton>

namespace commandbar {

namespace {

// A text box with a drop-down arrow whose list is a panel of the program's.
class PanelComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit PanelComboBox(QWidget* parent = nullptr) : QComboBox(parent)
    {
        // The single entry holds the shown text, and `showText` rewrites it in place, so the box
        // never gets a list of its own.
        addItem(QString());
        setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        setMinimumContentsLength(24);
    }
    void showText(const QString& text) { setItemText(0, text); }
    // Overriding `showPopup` means the stock list never opens; the arrow only asks the bar for a
    // panel.
    void showPopup() override { emit popupRequested(); }

signals:
    void popupRequested();
};

// Shows its caption as it stands; the stock bar would read "%p" and the like in it.
class CaptionProgressBar : public QProgressBar {
public:
    using QProgressBar::QProgressBar;
    // A transfer sets its caption at every line; a bar repainted only when the
    // words change keeps a long download from spending its time painting.
    void setCaption(const QString& caption)
    {
        // Equal text returns before `update()`, so a caption set again and again with the same
        // words costs no repaint.
        if (caption == caption_)
            return;
        caption_ = caption;
        update();
    }
    // `QProgressBar` paints whatever `text()` returns, so the caption goes out as it stands
    // instead of through the stock format.
    QString text() const override { return caption_; }

private:
    QString caption_;
};

} // namespace

// `host_` has the bar as its parent and goes with it. Its `closed` signal is forwarded straight on
// as `dropDownClosed`.
ToolBar::ToolBar(QWidget* parent) : QToolBar(parent), host_(new DropDownHost(this))
{
    connect(host_, &DropDownHost::closed, this, &ToolBar::dropDownClosed);
}

ToolBar::~ToolBar() = default;

Item& ToolBar::add(const QString& key, ItemType type, const QString& caption)
{
    return create(QString(), key, type, caption);
}

Item& ToolBar::addChild(const QString& parentKey, const QString& key, ItemType type, const QString& caption)
{
    const Item& parent = item(parentKey);
    if (parent.type() != ItemType::DropDown)
        throw std::invalid_argument("only a drop-down item holds child items");
    // Only plain commands, check items and separators can become menu entries under a drop-down.
    if (type != ItemType::Button && type != ItemType::Check && type != ItemType::Separator)
        throw std::invalid_argument("a drop-down holds buttons, check items and separators");
    // The parent's key goes along, so `create` puts the child into the parent's menu instead of
    // onto the bar.
    return create(parent.key(), key, type, caption);
}

Item& ToolBar::addSplitButton(const QString& key, const QString& caption)
{
    // The last argument turns the drop-down into a split button.
    return create(QString(), key, ItemType::DropDown, caption, true);
}

Item& ToolBar::create(const QString& parentKey, const QString& key, ItemType type, const QString& caption,
                      bool split)
{
    if (type == ItemType::Group)
        throw std::invalid_argument("a tool bar has no groups");
    Item& item = insertItem(count(), key, type, caption, parentKey);
    // A top-level item (empty parent key) has no menu and goes onto the bar. A child takes the
    // `QMenu` stored for its `DropDown` parent.
    QMenu* menu = parentKey.isEmpty() ? nullptr : parts_.value(&this->item(parentKey)).menu;
    Parts p;

    switch (type) {
    case ItemType::Button:
    case ItemType::Check:
        p.action = menu ? menu->addAction(caption) : addAction(caption);
        p.action->setCheckable(type == ItemType::Check);
        // The lambda keeps the key, not the item. `clicked` looks the key up again, so a signal
        // arriving for a removed item does nothing.
        connect(p.action, &QAction::triggered, this, [this, key] { clicked(key); });
        if (!menu)
            p.widget = widgetForAction(p.action);
        break;
    case ItemType::Separator:
        p.action = menu ? menu->addSeparator() : addSeparator();
        break;
    case ItemType::DropDown: {
        auto* button = new QToolButton(this);
        p.menu = new QMenu(button);
        button->setMenu(p.menu);
        // Split mode lets the main part click while the arrow opens the menu. Instant mode opens
        // the menu from anywhere on the button, so no click is connected.
        button->setPopupMode(split ? QToolButton::MenuButtonPopup : QToolButton::InstantPopup);
        if (split)
            connect(button, &QToolButton::clicked, this, [this, key] { clicked(key); });
        button->setText(caption);
        button->setToolButtonStyle(toolButtonStyle());
        // A widget added with `addWidget` is not restyled by the bar, so the button follows the
        // bar's style signal itself.
        connect(this, &QToolBar::toolButtonStyleChanged, button, &QToolButton::setToolButtonStyle);
        p.widget = button;
        p.action = addWidget(button);
        break;
    }
    case ItemType::TextBox: {
        auto* box = new PanelComboBox(this);
        connect(box, &PanelComboBox::popupRequested, this, [this, key] { requestDropDown(key); });
        p.widget = box;
        p.action = addWidget(box);
        break;
    }
    case ItemType::Label: {
        auto* label = new QLabel(caption, this);
        label->setContentsMargins(4, 0, 4, 0);
        p.widget = label;
        p.action = addWidget(label);
        break;
    }
    case ItemType::Progress: {
        auto* bar = new CaptionProgressBar(this);
        // The range matches the clamp applied to values in `itemPropertyChanged`.
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->setTextVisible(true);
        bar->setCaption(caption);
        p.widget = bar;
        p.action = addWidget(bar);
        break;
    }
    // Groups were refused at the top; this case only completes the switch.
    case ItemType::Group:
        break;
    }
    parts_.insert(&item, p);
    return item;
}

const ToolBar::Parts& ToolBar::parts(const QString& key) const
{
    const auto it = parts_.constFind(&item(key));
    // Every item made through `create` has an entry, so a miss here means `parts_` and the items
    // have gone out of step.
    Q_ASSERT(it != parts_.constEnd());
    return *it;
}

QAction* ToolBar::action(const QString& key) const
{
    return parts(key).action;
}

QWidget* ToolBar::widgetFor(const QString& key) const
{
    return parts(key).widget;
}

void ToolBar::clicked(const QString& key)
{
    // A key removed since the signal was queued is dropped silently.
    if (!contains(key))
        return;
    Item& it = item(key);
    if (it.type() == ItemType::Check) {
        // The action toggled itself; a check item is checked by a click, never unchecked.
        QAction* a = parts_.value(&it).action;
        const QSignalBlocker block(a);
        a->setChecked(true);
        storePressed(it, true);
    }
    emit itemClicked(key);
}

void ToolBar::requestDropDown(const QString& key)
{
    // The handler gets only the key, and `showDropDownPanel` gets only the panel; `requestKey_`
    // links the two and holds the latest request.
    requestKey_ = key;
    emit dropDownRequested(key);
}

void ToolBar::showDropDownPanel(QWidget* panel)
{
    // If the requesting item is gone, the panel is anchored to the bar itself.
    QWidget* anchor = contains(requestKey_) ? parts(requestKey_).widget : nullptr;
    host_->show(requestKey_, panel, anchor ? anchor : this);
}

void ToolBar::closeDropDown()
{
    host_->close();
}

QWidget* ToolBar::dropDownPanel() const
{
    return host_->panel();
}

void ToolBar::itemPropertyChanged(Item& item, Item::Property property)
{
    // A copy is taken; an item with no entry gets a null action and is skipped.
    const Parts p = parts_.value(&item);
    if (!p.action)
        return;
    switch (property) {
    case Item::Property::Caption:
        // Command captions go to the action, which relabels its bar button or menu entry.
        // Drop-downs, labels and progress bars relabel their own widget. Text boxes and separators
        // show no caption.
        if (item.type() == ItemType::Button || item.type() == ItemType::Check)
            p.action->setText(item.caption());
        else if (auto* button = qobject_cast<QToolButton*>(p.widget); button && item.type() == ItemType::DropDown)
            button->setText(item.caption());
        else if (auto* label = qobject_cast<QLabel*>(p.widget))
            label->setText(item.caption());
        else if (item.type() == ItemType::Progress)
            static_cast<CaptionProgressBar*>(p.widget)->setCaption(item.caption());
        break;
    case Item::Property::ToolTip:
        // A control added as a widget shows its own tooltip, so both the widget and the action get
        // the tip.
        p.action->setToolTip(item.toolTip());
        if (p.widget)
            p.widget->setToolTip(item.toolTip());
        break;
    case Item::Property::Enabled:
        p.action->setEnabled(item.isEnabled());
        if (p.widget)
            p.widget->setEnabled(item.isEnabled());
        break;
    case Item::Property::Visible:
        // Hiding the action also hides the widget the bar shows for it.
        p.action->setVisible(item.isVisible());
        break;
    case Item::Property::Pressed:
        // Check items show their state as a blocked check mark. Other items with a tool button are
        // drawn pushed down. Menu entries without a widget show nothing.
        if (item.type() == ItemType::Check) {
            const QSignalBlocker block(p.action);
            p.action->setChecked(item.isPressed());
        } else if (auto* button = qobject_cast<QToolButton*>(p.widget)) {
            button->setDown(item.isPressed());
        }
        break;
    case Item::Property::Value:
        if (item.type() == ItemType::TextBox)
            static_cast<PanelComboBox*>(p.widget)->showText(item.text());
        else if (item.type() == ItemType::Progress)
            static_cast<QProgressBar*>(p.widget)->setValue(qBound(0, item.value().toInt(), 100));
        break;
    case Item::Property::ForeColor:
        // Labels paint with `WindowText` and text boxes with `Text`, so both roles are set. An
        // unset colour falls back to the bar's own text colour.
        if (p.widget && (item.type() == ItemType::Label || item.type() == ItemType::TextBox)) {
            QPalette palette = p.widget->palette();
            const QColor color = item.foreColor().isValid()
                ? item.foreColor() : this->palette().color(QPalette::WindowText);
            palette.setColor(QPalette::WindowText, color);
            palette.setColor(QPalette::Text, color);
            p.widget->setPalette(palette);
        }
        break;
    case Item::Property::Selected:
        // The program "presses" a command by marking it: the command runs as
        // if clicked, whether or not the bar shows it. The mark itself shows
        // nothing.
        if (item.isSelected() && (item.type() == ItemType::Button || item.type() == ItemType::Check))
            clicked(item.key());
        break;
    case Item::Property::Entries:
        break;
    }
}

} // namespace commandbar

#include "ToolBar.moc"
