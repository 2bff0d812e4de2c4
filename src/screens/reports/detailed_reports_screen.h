#pragma once

#include "core/state/container.h"

#include <QDateTime>
#include <QWidget>

namespace qv::ui {

// The Detailed tab of the reports: one row per order of [start, end), read by
// order date or by payment date, limited to a payment method or not, with a
// totals row; a row opens the order's details and payment history. Made
// with a parent, it takes the reports' style rules from the screen it is in.
class DetailedReportsScreen : public QWidget {
    Q_OBJECT
public:
    DetailedReportsScreen(state::ProviderContainer &container, QDateTime start, QDateTime end,
                          QWidget *parent = nullptr);
    ~DetailedReportsScreen() override;

private:
    struct Impl;
    Impl *_impl;
};

} // namespace qv::ui
