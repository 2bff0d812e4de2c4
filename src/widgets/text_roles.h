#pragma once

#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace qv::ui {

// What a text is on the page; each role has one font (family, size, weight)
// from the type scale.
enum class TextRole {
    display,    // "Head" 32 bold: the big figures of a dashboard
    headline,   // "Head" 24 bold: a page's hero line, an amount being entered
    title,      // "Head" 20 bold: dialog and page titles
    heading,    // "Head" 18 bold: section headings
    cardTitle,  // "Head" 17 bold: the title of a form card
    subtitle,   // "Sub" 16 bold: the first line of a list entry
    bodyLarge,  // "Sub" 15: dialog messages
    bodyStrong, // "Sub" 15 semi-bold: buttons' and entries' emphasised text
    body,       // "Sub" 14: running text, hints
    label,      // "Sub" 14 semi-bold: the heading of a form field
    caption,    // "Sub" 13 bold: captions above a group of settings
    small,      // "Sub" 12: secondary lines, dates
    overline,   // "Sub" 12 bold, spaced letters: small section titles (upper-cased by the caller)
    money,      // "Sub" 15 bold: an amount in a list or a card
    moneyLarge, // "Sub" 28 bold: the amount a dialog is about
};

// The colour of a text, from the palette of the theme: the page's text
// colour, or one of these.
enum class TextTone {
    normal,
    muted,     // grey: secondary text
    hint,      // the hint colour: placeholders, notes, captions
    primary,   // the seed colour
    success,   // green
    warning,   // orange
    danger,    // red: balances due, errors
    onPrimary, // white on the primary colour
};

QFont textFont(TextRole role);

// The first use of a font opens its face's file and sets up its size, a few
// milliseconds each, which would otherwise fall on the first screen that
// shows it. These open the fonts of every text role and icon size.
int commonFontCount();
void openCommonFont(int index);
// One per event-loop turn while `context` lives, for a wait such as the
// splash screen's.
void openCommonFontsInTurns(QObject *context);

// A label in a role and a tone ("textTone" selects its colour in the
// application style sheet).
//
//   layout->addWidget(textLabel(QStringLiteral("Customers"), TextRole::heading));
//   layout->addWidget(textLabel(customer.phone, TextRole::small, TextTone::hint));
QLabel *textLabel(const QString &text, TextRole role, QWidget *parent = nullptr);
QLabel *textLabel(const QString &text, TextRole role, TextTone tone, QWidget *parent = nullptr);
// Changes the tone of a label made before (and re-applies its style).
void setTextTone(QLabel *label, TextTone tone);

} // namespace qv::ui
