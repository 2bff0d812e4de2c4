#include "widgets/phone_text.h"

#include "core/utils/one_line_text.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QValidator>

namespace qv::ui {

namespace {

const QRegularExpression &phoneText()
{
    static const QRegularExpression pattern(QStringLiteral("[0-9+()\\- ]*"));
    return pattern;
}

bool takes(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+') || c == QLatin1Char('(')
           || c == QLatin1Char(')') || c == QLatin1Char('-') || c == QLatin1Char(' ');
}

// Refuses what a phone number does not hold. An edit into a clean text
// keeps the characters of what it inserted that the field takes, so a
// number pasted over two lines keeps its digits. A text set from a stored
// row, or an edit of one that was not clean, is taken as it is.
class PhoneTextValidator : public QValidator {
public:
    explicit PhoneTextValidator(QLineEdit *edit)
        : QValidator(edit)
        , _edit(edit)
        , _before(edit->text())
    {
        setObjectName(QStringLiteral("phoneTextValidator"));
        connect(edit, &QLineEdit::textChanged, this, [this](const QString &text) { _before = text; });
    }

    State validate(QString &input, int &pos) const override
    {
        if (isPhoneText(input))
            return Acceptable;
        // A set text clears the undo steps before it is checked: a stored
        // value opens as it is.
        if (!_edit->isUndoAvailable() || !isPhoneText(_before))
            return Invalid;
        qsizetype head = 0;
        const qsizetype shorter = std::min(input.size(), _before.size());
        while (head < shorter && input.at(head) == _before.at(head))
            ++head;
        qsizetype tail = 0;
        while (tail < shorter - head && input.at(input.size() - 1 - tail) == _before.at(_before.size() - 1 - tail))
            ++tail;
        QString inserted = joinLines(input.mid(head, input.size() - head - tail));
        inserted.removeIf([](QChar c) { return !takes(c); });
        if (inserted.isEmpty())
            return Invalid; // nothing it could take: refused, as a typed letter is
        input = _before.left(head) + inserted + _before.right(tail);
        pos = int(head + inserted.size());
        return Acceptable;
    }

private:
    QLineEdit *_edit;
    QString _before;
};

} // namespace

void keepPhoneText(QLineEdit *edit)
{
    edit->setValidator(new PhoneTextValidator(edit));
}

bool isPhoneText(const QString &text)
{
    return QRegularExpression(QRegularExpression::anchoredPattern(phoneText().pattern())).match(text).hasMatch();
}

} // namespace qv::ui
