/*
 * Turns each text role into one font from the two type-scale families, and each tone into the name
 * the style sheet matches. The same fonts are warmed ahead of use by measuring a short sample in
 * each. openCommonFont does this for one font by index, and openCommonFontsInTurns does it for one
 * font per event-loop turn, chaining itself through inTurnOfItsOwn. Labels are built as plain
 * text, with their font and tone property in place before they get a parent.
 */
#include "widgets/text_roles.h"

#include "widgets/fonts.h"
#include "widgets/style/scales.h"
#include "widgets/style/theme.h"
#include "widgets/turns.h"

#include <QFontMetricsF>
#include <QLabel>

#include <iterator>

namespace qv::ui {

namespace {

// Gives the value that the "textTone" property carries; normal, and any value outside the
// enumerators, come out as "normal".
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
    // Reached only for a value outside the enumerators, which then gets the body font.
    return Fonts::sub(fontSize::body);
}

namespace {

// Counts the roles by taking the last enumerator, so a role added after moneyLarge must take its
// place here. With fifteen roles and ten icon sizes, commonFontCount is 15 + 1 + 10 = 26.
constexpr int kRoles = int(TextRole::moneyLarge) + 1;
constexpr int kIconSizes[] = {iconSize::small, iconSize::compact, iconSize::medium, iconSize::regular,
                              iconSize::large,  iconSize::xlarge,  iconSize::huge,   iconSize::badge,
                              iconSize::feature, iconSize::empty};
constexpr int kIcons = int(std::size(kIconSizes));

// Warms one font per turn and schedules the next from inside that turn, stopping at
// commonFontCount. The timer belongs to context, so if context is destroyed the pending step goes
// with it and the chain ends.
void openCommonFontsFrom(QObject *context, int index)
{
    if (index >= commonFontCount())
        return;
    inTurnOfItsOwn(context, [context, index] {
        openCommonFont(index);
        openCommonFontsFrom(context, index + 1);
    });
}

} // namespace

int commonFontCount()
{
    // The roles, the italic face, then the icon sizes.
    return kRoles + 1 + kIcons;
}

void openCommonFont(int index)
{
    // Measuring a text forces the face to load; the width itself is thrown away. Index 15 is the
    // italic body face, 16 to 25 map to kIconSizes[0] to kIconSizes[9], and an index past that
    // does nothing.
    if (index < kRoles) {
        (void)QFontMetricsF(textFont(TextRole(index))).horizontalAdvance(QStringLiteral("Ag0"));
    } else if (index == kRoles) {
        QFont italic = textFont(TextRole::body);
        italic.setItalic(true);
        (void)QFontMetricsF(italic).horizontalAdvance(QStringLiteral("Ag0"));
    } else if (index - kRoles - 1 < kIcons) {
        (void)QFontMetricsF(Fonts::icons(kIconSizes[index - kRoles - 1])).horizontalAdvance(QStringLiteral("add"));
    }
}

void openCommonFontsInTurns(QObject *context)
{
    openCommonFontsFrom(context, 0);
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
    // Texts come from users and the cloud as often as from the program:
    // a "<" is shown as typed, never read as a tag.
    label->setTextFormat(Qt::PlainText);
    label->setFont(textFont(role));
    // A normal tone sets no property, so the label keeps the style sheet's colour for plain text.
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

} // namespace qv::ui
