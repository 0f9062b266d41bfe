#pragma once
// Real message boxes, shown as the program shows them outside tests and
// answered as a diver would.
#include "platform/msgbox/MsgBox.h"
#include "tests/support/TestSupport.h"

#include <QMessageBox>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <functional>

namespace testsupport {

// For as long as it lives message boxes are real: each one shown is read
// once and then answered, a turn of the event loop after it showed: with
// OK, with a mouse click on its Yes or No button, or backing out with Escape
// or the box's close button.
class RealMessageBoxes {
public:
    enum class Answer { Accept, Yes, No, Escape, Close };

    explicit RealMessageBoxes(Answer answer = Answer::Accept)
        : watch_(
            [this, answer](QWidget* w) {
                auto* box = static_cast<QMessageBox*>(w);
                shown << box->text();
                if (whileShown)
                    whileShown(box);
                QTimer::singleShot(0, box, [box, answer] {
                    switch (answer) {
                    case Answer::Accept: box->accept(); break;
                    case Answer::Yes: QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton); break;
                    case Answer::No: QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton); break;
                    case Answer::Escape: QTest::keyClick(box, Qt::Key_Escape); break;
                    case Answer::Close: box->close(); break;
                    }
                });
            },
            ModalWatch::Windows::Each, isA<QMessageBox>)
    {
        msgbox::setScripted(false);
    }
    ~RealMessageBoxes() { msgbox::setScripted(true); }
    RealMessageBoxes(const RealMessageBoxes&) = delete;
    RealMessageBoxes& operator=(const RealMessageBoxes&) = delete;

    // The texts of the boxes shown, in order.
    QStringList shown;
    // Runs on each box as it shows, before it is answered: to read what
    // stands behind it while it shows.
    std::function<void(QMessageBox*)> whileShown;

private:
    ModalWatch watch_;
};

} // namespace testsupport
