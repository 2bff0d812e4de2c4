#pragma once

class QLineEdit;
class QString;

namespace qv::ui {

// A money or weight field takes no letters as they are typed: digits, ".",
// ",", "₱", "+", "-" and spaces only. What is typed is still read as before,
// so a sign or a second point reaches its own message.
void keepNumberText(QLineEdit *edit);

// Whether `text` could be typed into such a field.
bool isNumberText(const QString &text);

// The most a whole-number box takes.
inline constexpr int kMaxWholeNumber = 9999;

// A quantity box takes digits only, up to kMaxWholeNumber: a keystroke or a
// paste that would make anything else is refused, so what the box shows is
// what is counted.
void keepWholeNumber(QLineEdit *edit);

} // namespace qv::ui
