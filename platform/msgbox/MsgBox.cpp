#include "platform/msgbox/MsgBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QQueue>

namespace msgbox {

namespace {

QPointer<QWidget> g_parent;
bool g_scripted = false;
QQueue<int> g_answers;
QQueue<QString> g_inputs;
QList<Asked> g_asked;

struct ButtonSet {
    QList<Result> buttons;   // in the order the run time lists them
    Result escape;           // what Escape or closing the box answers
};

ButtonSet buttonsOf(int style)
{
    switch (style & 7) {
    case OKCancel: return {{OK, Cancel}, Cancel};
    case AbortRetryIgnore: return {{Abort, Retry, Ignore}, Abort};
    case YesNoCancel: return {{Yes, No, Cancel}, Cancel};
    case YesNo: return {{Yes, No}, No};
    case RetryCancel: return {{Retry, Cancel}, Cancel};
    default: return {{OK}, OK};
    }
}

Result defaultOf(int style, const ButtonSet& set)
{
    const int index = (style >> 8) & 0xF;
    return index < set.buttons.size() ? set.buttons.at(index) : set.buttons.first();
}

QMessageBox::StandardButton toStandard(Result r)
{
    switch (r) {
    case OK: return QMessageBox::Ok;
    case Cancel: return QMessageBox::Cancel;
    case Abort: return QMessageBox::Abort;
    case Retry: return QMessageBox::Retry;
    case Ignore: return QMessageBox::Ignore;
    case Yes: return QMessageBox::Yes;
    case No: return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon iconOf(int style)
{
    switch (style & 0x70) {
    case Critical: return QMessageBox::Critical;
    case Question: return QMessageBox::Question;
    case Exclamation: return QMessageBox::Warning;
    case Information: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

// Without a title the run time shows the program's name.
QString captionOf(const QString& title)
{
    return title.isEmpty() ? QGuiApplication::applicationDisplayName() : title;
}

// Texts are built with "\r\n" line ends; the box wants "\n".
QString plain(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// A box shown while a dialog is up belongs to that dialog.
QWidget* ownerWidget()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return g_parent.data();
}

} // namespace

int MsgBox(const QString& prompt, int style, const QString& title)
{
    const ButtonSet set = buttonsOf(style);
    if (g_scripted) {
        g_asked.append(Asked{false, style, title, prompt, QString()});
        if (g_answers.isEmpty())
            return set.buttons.first();
        const int answer = g_answers.dequeue();
        if (!set.buttons.contains(Result(answer)))
            qWarning("msgbox: queued answer %d is not a button of style %d (\"%s\")", answer, style,
                     qUtf8Printable(prompt));
        return answer;
    }

    QMessageBox box(iconOf(style), captionOf(title), plain(prompt), QMessageBox::NoButton, ownerWidget());
    // Prompts may carry file names or the diver's own words: never markup.
    box.setTextFormat(Qt::PlainText);
    for (Result r : set.buttons)
        box.addButton(toStandard(r));
    box.setDefaultButton(toStandard(defaultOf(style, set)));
    box.setEscapeButton(box.button(toStandard(set.escape)));
    box.exec();
    const QMessageBox::StandardButton chosen = box.standardButton(box.clickedButton());
    for (Result r : set.buttons) {
        if (toStandard(r) == chosen)
            return r;
    }
    return set.escape;
}

QString InputBox(const QString& prompt, const QString& title, const QString& defaultText)
{
    if (g_scripted) {
        g_asked.append(Asked{true, 0, title, prompt, defaultText});
        return g_inputs.isEmpty() ? QString() : g_inputs.dequeue();
    }

    QInputDialog dialog(ownerWidget());
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(captionOf(title));
    dialog.setLabelText(plain(prompt));
    for (QLabel* label : dialog.findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
    dialog.setTextValue(defaultText);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.textValue();
}

void setParent(QWidget* parent) { g_parent = parent; }

void setScripted(bool on) { g_scripted = on; }
bool scripted() { return g_scripted; }
void queueAnswer(int result) { g_answers.enqueue(result); }
void queueInput(const QString& text) { g_inputs.enqueue(text); }
const QList<Asked>& asked() { return g_asked; }

void clear()
{
    g_answers.clear();
    g_inputs.clear();
    g_asked.clear();
}

} // namespace msgbox
