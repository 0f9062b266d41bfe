#pragma once
// The number boxes of the Location and Gear views and of the cylinder
// catalogue: each takes only what the save reads as a number whole, so a word
// never reaches the log as 0.
//
// A box takes a text that is, once its blanks, tabs and line feeds are
// dropped, empty or a number: a sign, digits with at most one decimal point
// ("." or ","), and an exponent ("2,5", "1 2", "-3", "1E-05"); while the
// diver types, also the start of one ("-", ",", "2e"). Anything else is
// refused as it is typed, pasted or dropped: the box keeps what it held.
#include <QValidator>

class QLineEdit;

namespace numberBox {

class NumberValidator : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString& text, int& pos) const override;
};

// Gives the box a NumberValidator of its own.
void takeOnlyNumbers(QLineEdit* box);

// Whether the text holds a digit. A box without one (emptied, or left with a
// lone sign or decimal point) holds no number and stores what an emptied box
// stores.
bool holdsNumber(const QString& text);

} // namespace numberBox
