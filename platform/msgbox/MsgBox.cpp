#include "platform/msgbox/MsgBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QQueue>
#include <QScreen>
#include <QStyle>
#include <QTextDocument>
#include <QTextEdit>

#include <cmath>
#include <memory>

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

// The box's text as the diver reads it. Qt's own label wraps only where a
// word ends: a text with a long path in it (which has no blank to wrap at)
// makes the box wider than the screen, its title bar off the screen, and the
// path cut at its right edge. Here a line breaks where a word ends, and
// within a word only where the word is wider than the line, so the whole
// text shows in a box that fits the screen; the text itself is left as it
// is, so a path selected and copied is the path, with no hidden characters.
// The label stays in the box, hidden, with the same text: what the box says
// (its text, and what Ctrl+C copies) is unchanged.
class MessageText : public QTextEdit {
public:
    MessageText(const QLabel* label, QWidget* parent) : QTextEdit(parent)
    {
        setObjectName(QStringLiteral("kb_msgbox_text"));
        setFont(label->font());
        setPlainText(label->text());
        setReadOnly(true);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        // The buttons keep the keyboard: Enter and Escape answer the box.
        setFocusPolicy(Qt::ClickFocus);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setLineWrapMode(QTextEdit::WidgetWidth);
        setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        document()->setDocumentMargin(0);
        // Drawn as the label was: on the box's own background, in its colour.
        viewport()->setAutoFillBackground(false);
        QPalette colours = palette();
        colours.setBrush(QPalette::Text, colours.brush(QPalette::WindowText));
        setPalette(colours);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    bool hasHeightForWidth() const override { return true; }
    // As tall as the text, up to half the screen: a longer one (the dives of
    // a big log listed by number) scrolls, and the box keeps its buttons on
    // the screen.
    int heightForWidth(int width) const override { return std::min(fullHeight(width), mostHeight()); }
    // As wide as the text's longest line, up to what reads well on the
    // screen the box is on (as Qt's own box has it); the box, which takes its
    // width from this, is never wider. A text that scrolls has its lines as
    // long beside the scroll bar.
    QSize sizeHint() const override
    {
        const QScreen* s = onScreen();
        const int most = s ? std::min(s->availableGeometry().width() / 2, 500) : 500;
        int width = std::min(int(std::ceil(laidOut(-1)->idealWidth())), most);
        if (fullHeight(width) > mostHeight())
            width += style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        return {width, heightForWidth(width)};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    const QScreen* onScreen() const { return screen() ? screen() : QGuiApplication::primaryScreen(); }
    int mostHeight() const
    {
        const QScreen* s = onScreen();
        return s ? s->availableGeometry().height() / 2 : 400;
    }
    int fullHeight(int width) const { return int(std::ceil(laidOut(width)->size().height())); }
    // The text laid out at a width (-1: lines as long as they are).
    std::unique_ptr<QTextDocument> laidOut(int width) const
    {
        std::unique_ptr<QTextDocument> copy(document()->clone());
        copy->setTextWidth(width);
        return copy;
    }
};

// Puts the text in the label's place; again whenever the box lays itself out
// anew (a change of style), which puts the label back.
void showText(QMessageBox& box)
{
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!label || !grid || grid->indexOf(label) < 0)
        return;
    auto* text = box.findChild<MessageText*>();
    if (!text)
        text = new MessageText(label, &box);
    if (QLayoutItem* was = grid->replaceWidget(label, text)) {
        delete was;
        grid->setAlignment(text, Qt::AlignVCenter);
        label->hide();
    }
}

class Box : public QMessageBox {
public:
    Box(Icon icon, const QString& title, const QString& text, QWidget* parent)
        : QMessageBox(icon, title, text, QMessageBox::NoButton, parent)
    {
        // Prompts may carry file names or the diver's own words: never markup.
        setTextFormat(Qt::PlainText);
        showText(*this);
    }

protected:
    void changeEvent(QEvent* event) override
    {
        QMessageBox::changeEvent(event);
        if (event->type() == QEvent::StyleChange)
            showText(*this);
    }
};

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

    Box box(iconOf(style), captionOf(title), plain(prompt), ownerWidget());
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
