#pragma once
// Message and input boxes with the run time's style and result numbers.
// Tests switch on scripted mode: answers come from a queue and every box
// asked is recorded (icon, buttons, title, prompt) for the test to read back.
#include <QList>
#include <QString>

class QWidget;

namespace msgbox {

// Buttons (low bits) and icons, added together as in the run time.
enum Style {
    OKOnly = 0, OKCancel = 1, AbortRetryIgnore = 2, YesNoCancel = 3, YesNo = 4, RetryCancel = 5,
    Critical = 16, Question = 32, Exclamation = 48, Information = 64,
    DefaultButton2 = 256, DefaultButton3 = 512,
};
// Results.
enum Result { OK = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

int MsgBox(const QString& prompt, int style = OKOnly, const QString& title = QString());
// The text typed, or "" when the diver cancels.
QString InputBox(const QString& prompt, const QString& title = QString(), const QString& defaultText = QString());

// Parent for the boxes (the main window); none by default.
void setParent(QWidget* parent);

struct Asked {
    bool input = false;   // InputBox
    int style = 0;
    QString title;
    QString prompt;
    QString defaultText;  // InputBox
    int buttons() const { return style & 7; }
    int icon() const { return style & 0x70; }
};

// Scripted mode (tests). A box asked with an empty queue records itself and
// answers with its first button (OK, Yes, Abort, Retry) or "" for input.
void setScripted(bool on);
bool scripted();
void queueAnswer(int result);
void queueInput(const QString& text);
const QList<Asked>& asked();
void clear();   // empties the queues and the record

} // namespace msgbox
