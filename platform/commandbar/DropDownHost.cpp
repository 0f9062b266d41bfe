/*
 * Shows a panel that the program supplies in a Qt::Popup window placed under an anchor widget.
 * show first closes any open pop-up, then wraps the panel in a new Popup and records the pop-up,
 * the panel and the key. Every way the pop-up hides, a click outside or close, goes through
 * Popup::hideEvent into popupHidden, which clears that state, raises closed with the key and
 * schedules the pop-up, panel included as its child, for deletion.
 */
#include "platform/commandbar/DropDownHost.h"

#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <functional>

namespace commandbar {

namespace {

// The pop-up window; reports when it goes away for any reason.
class Popup : public QFrame {
public:
    explicit Popup(std::function<void()> onHide) : QFrame(nullptr, Qt::Popup), onHide_(std::move(onHide))
    {
        setFrameShape(QFrame::StyledPanel);
        setAttribute(Qt::WA_DeleteOnClose, false);
    }

protected:
    void hideEvent(QHideEvent* event) override
    {
        QFrame::hideEvent(event);
        if (onHide_) {
            // Moved out and cleared before the call, so a second hide of the same pop-up runs
            // nothing.
            auto f = std::move(onHide_);
            onHide_ = nullptr;
            f();
        }
    }

private:
    std::function<void()> onHide_;
};

} // namespace

DropDownHost::DropDownHost(QObject* parent) : QObject(parent) {}

DropDownHost::~DropDownHost()
{
    QWidget* popup = popup_.data();
    popup_ = nullptr;
    delete popup;
}

QWidget* DropDownHost::panel() const
{
    // The panel is reported only while its pop-up still exists.
    return popup_ ? panel_.data() : nullptr;
}

void DropDownHost::show(const QString& key, QWidget* panel, QWidget* anchor)
{
    close();
    if (!panel)
        return;
    auto* popup = new Popup([this] { popupHidden(); });
    auto* layout = new QVBoxLayout(popup);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout makes the panel a child of the pop-up, so it is deleted along with it.
    layout->addWidget(panel);
    panel->show();
    popup_ = popup;
    panel_ = panel;
    key_ = key;

    popup->adjustSize();
    QPoint at = anchor ? anchor->mapToGlobal(QPoint(0, anchor->height())) : QPoint(0, 0);
    if (const QScreen* screen = anchor ? anchor->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // X is held inside the screen's available area: with an area from 0 to 1919 and a
        // 300-pixel pop-up, an anchor at x 1800 gives 1619.
        at.setX(qBound(area.left(), at.x(), qMax(area.left(), area.right() - popup->width())));
        // When the pop-up would run past the bottom, it is placed above the anchor instead.
        if (at.y() + popup->height() > area.bottom() && anchor)
            at.setY(anchor->mapToGlobal(QPoint(0, 0)).y() - popup->height());
    }
    popup->move(at);
    popup->show();
}

void DropDownHost::close()
{
    if (popup_ && popup_->isVisible())
        popup_->hide();   // popupHidden does the rest
}

void DropDownHost::popupHidden()
{
    QWidget* popup = popup_.data();
    const QString key = key_;
    popup_ = nullptr;
    panel_ = nullptr;
    // State is cleared before closed is raised, so a handler may call show again at once.
    key_.clear();
    emit closed(key);
    if (popup)
        popup->deleteLater();
}

} // namespace commandbar
