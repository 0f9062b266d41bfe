#pragma once
// Typing into a masked box (a date, a time) as a diver does with the keyboard.
#include <QLineEdit>
#include <QString>
#include <QTest>

namespace testsupport {

// Enters the box, deletes what it held and types the digits from its start;
// the mask puts in its own separators, so "07042013" becomes a whole date.
inline void typeMasked(QLineEdit* box, const QString& digits)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    box->setCursorPosition(0);
    QTest::keyClicks(box, digits);
}

} // namespace testsupport
