#pragma once
// Keeps Qt's messages (qWarning and the like) while it lives, and passes
// each on to the handler installed before it, so a test can check what Qt
// said on stderr.
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace testsupport {

class QtMessages {
public:
    QtMessages()
        : outer_(current_)
    {
        current_ = this;
        previous_ = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
            current_->seen_ << text;
            current_->previous_(type, context, text);
        });
    }
    ~QtMessages()
    {
        qInstallMessageHandler(previous_);
        current_ = outer_;
    }
    QtMessages(const QtMessages&) = delete;
    QtMessages& operator=(const QtMessages&) = delete;

    // The messages so far that contain the text.
    QStringList containing(const QString& text) const { return seen_.filter(text); }

private:
    static inline QtMessages* current_ = nullptr;
    QtMessages* outer_;
    QtMessageHandler previous_ = nullptr;
    QStringList seen_;
};

} // namespace testsupport
