#pragma once
// Real message boxes, shown as the program shows them outside tests and
// answered as a diver would.
#include "platform/msgbox/MsgBox.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace testsupport {

// For as long as it lives message boxes are real: each one shown is read
// once and then answered, a turn of the event loop after it showed: with
// OK, with a mouse click on its Yes, No, OK or Cancel button, or backing out
// with Escape or the box's close button.
class RealMessageBoxes {
public:
    enum class Answer { Accept, Yes, No, Escape, Close, Ok, Cancel };

    explicit RealMessageBoxes(Answer answer = Answer::Accept) : RealMessageBoxes(std::vector<Answer>{answer}) {}
    // The boxes take the answers in turn, the last one every box after it.
    explicit RealMessageBoxes(std::vector<Answer> inTurn)
        : answers_(std::move(inTurn)),
          watch_(
              [this](QWidget* w) {
                  auto* box = static_cast<QMessageBox*>(w);
                  const Answer answer = answers_.at(std::min(size_t(shown.size()), answers_.size() - 1));
                  shown << box->text();
                  if (whileShown)
                      whileShown(box);
                  QTimer::singleShot(0, box, [box, answer] {
                      const auto click = [box](QMessageBox::StandardButton button) {
                          QAbstractButton* b = box->button(button);
                          ASSERT_NE(b, nullptr) << "the box has no such button: " << box->text().toStdString();
                          QTest::mouseClick(b, Qt::LeftButton);
                      };
                      switch (answer) {
                      case Answer::Accept: box->accept(); break;
                      case Answer::Yes: click(QMessageBox::Yes); break;
                      case Answer::No: click(QMessageBox::No); break;
                      case Answer::Ok: click(QMessageBox::Ok); break;
                      case Answer::Cancel: click(QMessageBox::Cancel); break;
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
    const std::vector<Answer> answers_;
    ModalWatch watch_;
};

} // namespace testsupport
