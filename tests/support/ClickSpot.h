#pragma once
// Where a diver clicks an option or a tick box: on its mark or on its words.
// The widget's middle is not such a place: a layout can make the widget wider
// than its words, and Qt takes no click past them, so a click there hits or
// misses with the font's width.
#include <QAbstractButton>
#include <QCheckBox>
#include <QPoint>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

namespace testsupport {

enum class ClickOn { Mark, Words };

// The middle of the round mark or tick box (Mark), or of the caption beside
// it (Words), in the button's own coordinates.
inline QPoint clickSpot(const QAbstractButton* button, ClickOn on = ClickOn::Mark)
{
    const bool radio = qobject_cast<const QRadioButton*>(button) != nullptr;
    QStyle::SubElement element;
    if (on == ClickOn::Mark)
        element = radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator;
    else
        element = radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents;
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    QRect area = button->style()->subElementRect(element, &option, button);
    if (on == ClickOn::Words) {
        // The contents reach to the widget's end; the words are only as wide
        // as they are drawn.
        QString text = button->text();
        text.remove(QLatin1Char('&')); // a mnemonic's mark is not drawn
        const int words = button->fontMetrics().horizontalAdvance(text);
        area = QStyle::alignedRect(button->layoutDirection(), Qt::AlignLeft | Qt::AlignVCenter,
                                   QSize(qMin(words, area.width()), area.height()), area);
    }
    return area.center();
}

// A left click there, as the diver gives it.
inline void clickOption(QAbstractButton* button, ClickOn on = ClickOn::Mark)
{
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, clickSpot(button, on));
}

} // namespace testsupport
