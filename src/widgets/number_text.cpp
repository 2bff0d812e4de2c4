#include "widgets/number_text.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace qv::ui {

namespace {

const QRegularExpression &numberText()
{
    // U+2212 is the minus sign a paste may bring.
    static const QRegularExpression pattern(QStringLiteral("[0-9.,₱+\\-\\x{2212} ]*"));
    return pattern;
}

} // namespace

void keepNumberText(QLineEdit *edit)
{
    edit->setValidator(new QRegularExpressionValidator(numberText(), edit));
}

bool isNumberText(const QString &text)
{
    return QRegularExpression(QRegularExpression::anchoredPattern(numberText().pattern())).match(text).hasMatch();
}

} // namespace qv::ui
