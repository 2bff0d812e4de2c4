#pragma once

#include <QMargins>
#include <QScrollArea>

class QStackedWidget;

namespace qv::ui {

// A vertical scroll area with no frame and no horizontal bar; its background
// comes from the application style sheet (transparent over the page).
//
// Give these helpers the widget the page goes in: the scroll area sizes and
// styles its content at once, and content styled outside its window is
// styled again, in full, when it moves there.
QScrollArea *pageScroll(QWidget *content, QWidget *parent = nullptr);
// Gives a scroll area made elsewhere (a subclass) the look of `pageScroll`.
// Either sizes its page again each time it is shown again (not at its first
// show, which lays it out anyway): a page laid out while hidden (under
// another page) gives a plain scroll area no notice of its new height, and
// would be squeezed into its old one.
void setUpPageScroll(QScrollArea *scroll);

// `column` centred at most `maxWidth` wide with `margin` around it, in a
// vertical scroll area. The column takes the width up to its maximum, the
// sides the rest; space left below stays empty.
QScrollArea *centredPageScroll(QWidget *column, int maxWidth, int margin, QWidget *parent = nullptr);
QScrollArea *centredPageScroll(QWidget *column, int maxWidth, QMargins margins, QWidget *parent = nullptr);
// The page `centredPageScroll` puts in its scroll area.
QWidget *centredPage(QWidget *column, int maxWidth, QMargins margins, QWidget *parent = nullptr);

// A page that shows `content` (a message, a spinner) in its middle.
QWidget *centredOnPage(QWidget *content, QWidget *parent = nullptr);

// Empties a stack of pages that is filled again: its pages leave the stack at
// once and are deleted at the next event-loop turn.
void clearStack(QStackedWidget *stack);

} // namespace qv::ui
