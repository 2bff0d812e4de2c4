#pragma once

class QLineEdit;
class QString;

namespace qv::ui {

// A phone field takes what a phone number holds as it is typed: digits,
// "+", spaces, dashes and parentheses. A paste keeps the characters of it
// the field takes, a line break or tab becoming a space ("0918 555\n1234"
// gives "0918 555 1234"). A stored number with other characters is still
// shown, edited and saved as it is: setText leaves it, and an edit of a
// text that does not pass is taken; only a clean text refuses letters.
// AppInput's phone kind sets it.
void keepPhoneText(QLineEdit *edit);
bool isPhoneText(const QString &text);

} // namespace qv::ui
