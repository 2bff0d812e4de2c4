#pragma once

#include <QDate>
#include <QTime>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

namespace qv::ui {

// A calendar in a modal dialog over the window of `context`, limited to
// first..last. Ends with the picked day, or nothing when cancelled.
QCoro::Task<std::optional<QDate>> pickDate(QWidget *context, QDate first, QDate last, QDate initial);

// Hours and minutes in a modal dialog. Ends with the picked time (seconds
// 0), or nothing when cancelled.
QCoro::Task<std::optional<QTime>> pickTime(QWidget *context, QTime initial);

} // namespace qv::ui
