#include "widgets/text_roles.h"

#include "widgets/fonts.h"
#include "widgets/style/scales.h"
#include "widgets/style/theme.h"

#include <QLabel>

#include <algorithm>

namespace qv::ui {

namespace {

const char *toneName(TextTone tone)
{
    switch (tone) {
    case TextTone::muted:
        return "muted";
    case TextTone::hint:
        return "hint";
    case TextTone::primary:
        return "primary";
    case TextTone::success:
        return "success";
    case TextTone::warning:
        return "warning";
    case TextTone::danger:
        return "danger";
    case TextTone::onPrimary:
        return "onPrimary";
    case TextTone::normal:
        break;
    }
    return "normal";
}

} // namespace

QFont textFont(TextRole role)
{
    switch (role) {
    case TextRole::display:
        return Fonts::head(fontSize::display, QFont::Bold);
    case TextRole::headline:
        return Fonts::head(fontSize::headline, QFont::Bold);
    case TextRole::title:
        return Fonts::head(fontSize::heading, QFont::Bold);
    case TextRole::heading:
        return Fonts::head(fontSize::title, QFont::Bold);
    case TextRole::cardTitle:
        return Fonts::head(fontSize::subtitleLarge, QFont::Bold);
    case TextRole::subtitle:
        return Fonts::sub(fontSize::subtitle, QFont::Bold);
    case TextRole::bodyLarge:
        return Fonts::sub(fontSize::bodyLarge);
    case TextRole::bodyStrong:
        return Fonts::sub(fontSize::bodyLarge, QFont::DemiBold);
    case TextRole::body:
        return Fonts::sub(fontSize::body);
    case TextRole::label:
        return Fonts::sub(fontSize::body, QFont::DemiBold);
    case TextRole::caption:
        return Fonts::sub(fontSize::caption, QFont::Bold);
    case TextRole::small:
        return Fonts::sub(fontSize::small);
    case TextRole::overline: {
        QFont font = Fonts::sub(fontSize::small, QFont::Bold);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
        return font;
    }
    case TextRole::money:
        return Fonts::sub(fontSize::bodyLarge, QFont::Bold);
    case TextRole::moneyLarge:
        return Fonts::sub(fontSize::amount, QFont::Bold);
    }
    return Fonts::sub(fontSize::body);
}

QLabel *textLabel(const QString &text, TextRole role, QWidget *parent)
{
    return textLabel(text, role, TextTone::normal, parent);
}

QLabel *textLabel(const QString &text, TextRole role, TextTone tone, QWidget *parent)
{
    // Parented only once the tone is set: a label made inside a widget that
    // is already styled is polished at once, before a later property counts.
    auto *label = new QLabel(text);
    label->setFont(textFont(role));
    if (tone != TextTone::normal)
        label->setProperty("textTone", QString::fromLatin1(toneName(tone)));
    if (parent)
        label->setParent(parent);
    return label;
}

void setTextTone(QLabel *label, TextTone tone)
{
    setStyleProperty(label, "textTone", QString::fromLatin1(toneName(tone)));
}

QString breakableText(const QString &text)
{
    // A run up to `longRun` long wraps as a word; a longer one gets a break
    // chance every `piece` characters.
    constexpr int longRun = 24;
    constexpr int piece = 12;
    constexpr QChar breakChance(0x200B);
    QString out;
    out.reserve(text.size() + text.size() / piece);
    int runStart = 0;
    const auto flush = [&](int end) {
        const int length = end - runStart;
        if (length <= longRun) {
            out += QStringView(text).mid(runStart, length);
            return;
        }
        int count = 0;
        for (int at = runStart; at < end; ++at) {
            // Never between the halves of a surrogate pair.
            if (count >= piece && !text.at(at).isLowSurrogate()) {
                out += breakChance;
                count = 0;
            }
            out += text.at(at);
            ++count;
        }
    };
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i).isSpace() || text.at(i) == breakChance) {
            flush(i);
            out += text.at(i);
            runStart = i + 1;
        }
    }
    flush(int(text.size()));
    return out;
}

} // namespace qv::ui
