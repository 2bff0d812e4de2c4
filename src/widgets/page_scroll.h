#pragma once

#include <QMargins>
#include <QScrollArea>

class QStackedWidget;

namespace qv::ui {

// A vertical scroll area with no frame and no horizontal bar; its background
// comes from the application style sheet (transparent over the page).
QScrollArea *pageScroll(QWidget *content);

// `column` centred at most `maxWidth` wide with `margin` around it, in a
// vertical scroll area. The column takes the width up to its maximum, the
// sides the rest; space left below stays empty.
QScrollArea *centredPageScroll(QWidget *column, int maxWidth, int margin);
QScrollArea *centredPageScroll(QWidget *column, int maxWidth, QMargins margins);

// A page that shows `content` (a message, a spinner) in its middle.
QWidget *centredOnPage(QWidget *content, QWidget *parent = nullptr);

// Empties a stack of pages that is filled again: its pages leave the stack at
// once and are deleted at the next event-loop turn.
void clearStack(QStackedWidget *stack);

} // namespace qv::ui
