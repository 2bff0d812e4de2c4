#pragma once

#include "widgets/modal_overlay.h"

#include <QVariant>

#include <QCoro/QCoroTask>

#include <optional>

class QAbstractButton;
class QWidget;

namespace qv::ui {

// Shows `content` (taken over) on a modal layer over the window of
// `context`: a sheet at the bottom, or a card of the screen's own in the
// centre. Waits until it closes and gives the value the content passed to
// finishSheet, or nothing when it was dismissed (the backdrop, Escape,
// dismissSheet) or its window went away. The layer and the content are
// deleted once it has closed.
//
//   auto *sheet = new ExpenseSheet(save);
//   const bool saved = co_await showFormSheet(this, sheet);   // in the sheet: finishSheet(this, true)
QCoro::Task<std::optional<QVariant>> showSheet(QWidget *context, QWidget *content,
                                               ModalOverlay::Placement placement = ModalOverlay::Placement::bottom);
// A form sheet that finishes with true once it has saved: whether it did.
QCoro::Task<bool> showFormSheet(QWidget *context, QWidget *content);

// Closes the sheet or dialog that holds `inside` (its content or any widget
// in it) with `result`, or with nothing. Only that one closes, even with
// another opened over it; false when `inside` is in none that is open.
bool finishSheet(const QWidget *inside, const QVariant &result);
bool dismissSheet(const QWidget *inside);
// Closes the sheet that holds `button` with `result` when it is clicked (an
// entry of a menu sheet).
void finishSheetOn(QAbstractButton *button, const QVariant &result);

} // namespace qv::ui
