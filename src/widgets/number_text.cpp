#include "widgets/number_text.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QValidator>

namespace qv::ui {

namespace {

const QRegularExpression &numberText()
{
    // U+2212 is the minus sign a paste may bring.
    static const QRegularExpression pattern(QStringLiteral("[0-9.,₱+\\-\\x{2212} ]*"));
    return pattern;
}

// Digits only, and at most the largest whole number a box takes. An empty
// box counts as 0 and is acceptable, so Enter still applies it.
class WholeNumberValidator : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString &input, int &) const override
    {
        qint64 value = 0;
        for (const QChar c : input) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return Invalid;
            value = value * 10 + (c.unicode() - '0');
            if (value > kMaxWholeNumber)
                return Invalid;
        }
        return Acceptable;
    }
};

} // namespace

void keepWholeNumber(QLineEdit *edit)
{
    auto *validator = new WholeNumberValidator(edit);
    validator->setObjectName(QStringLiteral("wholeNumberValidator"));
    edit->setValidator(validator);
}

void keepNumberText(QLineEdit *edit)
{
    edit->setValidator(new QRegularExpressionValidator(numberText(), edit));
}

bool isNumberText(const QString &text)
{
    return QRegularExpression(QRegularExpression::anchoredPattern(numberText().pattern())).match(text).hasMatch();
}

} // namespace qv::ui
