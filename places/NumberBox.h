#pragma once
// The number boxes of the Location and Gear views and of the cylinder
// catalogue: each takes only what the save reads as a number whole, so a word
// never reaches the log as 0, and only a number the log can hold, so none
// reaches it as infinity.
//
// A box takes a text that is, once its blanks, tabs and line feeds are
// dropped, empty or a number: a sign, digits with at most one decimal point
// ("." or ","), and an exponent ("2,5", "1 2", "-3", "1E-05"); while the
// diver types, also the start of one ("-", ",", "2e"). The number must be one
// the log holds (heldByLog) both as typed and as the box's save stores it
// ("1e40", "1e999", or 3e38 m of visibility, 9.8e38 ft, are not). Anything
// else is refused as it is typed, pasted or dropped: the box keeps what it
// held.
#include <QValidator>

#include <functional>
#include <optional>

class QLineEdit;

namespace numberBox {

// What the box's save stores for a number typed in it, in the log's unit (a
// metric depth in feet, say). Called only with a number the log holds as
// typed.
using Stored = std::function<double(double typed)>;

class NumberValidator : public QValidator {
    Q_OBJECT
public:
    explicit NumberValidator(Stored stored, QObject* parent = nullptr);
    State validate(QString& text, int& pos) const override;

private:
    Stored stored_;
};

// Gives the box a NumberValidator of its own; without `stored` the box's
// number is stored as typed.
void takeOnlyNumbers(QLineEdit* box, Stored stored = {});

// What the box's save stores for a number typed in it (stored as typed
// without `stored`), when the log holds the number both as typed and as
// stored; nothing when it doesn't. The one rule of the validator, for the
// saves to hold to as well.
std::optional<double> storedNumber(double typed, const Stored& stored = {});

// Whether the log holds the number as the finite value it is. The boxes'
// columns are single precision, or are read back through a single (a weight,
// a temperature shown in Celsius), so a number beyond the single range would
// come back as infinity, and a SINGLE column refuses it.
bool heldByLog(double value);

// Whether the text holds a digit. A box without one (emptied, or left with a
// lone sign or decimal point) holds no number and stores what an emptied box
// stores.
bool holdsNumber(const QString& text);

} // namespace numberBox
