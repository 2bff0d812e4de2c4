#include "widgets/phone_text.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace qv::ui {

namespace {

const QRegularExpression &phoneText()
{
    static const QRegularExpression pattern(QStringLiteral("[0-9+()\\- ]*"));
    return pattern;
}

} // namespace

void keepPhoneText(QLineEdit *edit)
{
    // setText leaves a stored value as it is, and an edit of a text that
    // does not pass is taken: only a clean text refuses letters.
    auto *validator = new QRegularExpressionValidator(phoneText(), edit);
    validator->setObjectName(QStringLiteral("phoneTextValidator"));
    edit->setValidator(validator);
}

bool isPhoneText(const QString &text)
{
    return QRegularExpression(QRegularExpression::anchoredPattern(phoneText().pattern())).match(text).hasMatch();
}

} // namespace qv::ui
