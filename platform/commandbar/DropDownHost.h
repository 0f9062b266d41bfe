#pragma once
// Shows a panel that the program hands over as an item's drop-down: a pop-up
// window under the item that closes when the diver clicks outside it or when
// the program closes it. The host owns the panel while it is shown and
// deletes it after closed() has been raised, so a panel that writes what it
// holds when it is destroyed does so on every way out.
#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace commandbar {

class DropDownHost : public QObject {
    Q_OBJECT
public:
    explicit DropDownHost(QObject* parent = nullptr);
    ~DropDownHost() override;

    // Closes a panel that is still open, then shows this one under anchor.
    void show(const QString& key, QWidget* panel, QWidget* anchor);
    void close();
    QWidget* panel() const;
    const QString& key() const { return key_; }

signals:
    void closed(const QString& key);

private:
    void popupHidden();

    QPointer<QWidget> popup_;
    QPointer<QWidget> panel_;
    QString key_;
};

} // namespace commandbar
