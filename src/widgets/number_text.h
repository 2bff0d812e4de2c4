#pragma once

class QLineEdit;
class QString;

namespace qv::ui {

// A money, weight or quantity field takes no letters as they are typed:
// digits, ".", ",", "₱", "+", "-" and spaces only. What is typed is still read
// as before, so a sign or a second point reaches its own message.
void keepNumberText(QLineEdit *edit);

// Whether `text` could be typed into such a field.
bool isNumberText(const QString &text);

} // namespace qv::ui
