#pragma once

// What a desktop user expects of the whole program rather than of one
// screen: installed once at start-up.

#include <QSize>

class QObject;

namespace qv::ui {

// A closed drop-down, or a spin box inside a scrolling page, never takes the
// mouse wheel: the wheel scrolls the page around it, so scrolling a form
// never changes a choice unnoticed. Lives as long as `owner` (the application).
void installWheelGuard(QObject *owner);

// Every label shows its text as plain text unless it was set to another
// format on purpose (setTextFormat): names, reasons and the cloud's messages
// reach labels everywhere, and Qt would read one that looks like markup as
// rich text. Set as each label is first shown. Lives as long as `owner`.
void installPlainTextLabels(QObject *owner);

// The window's first size: `wanted` where the screen's available area holds
// it, else that area (never below `minimum`).
QSize fittedWindowSize(QSize wanted, QSize available, QSize minimum);

} // namespace qv::ui
