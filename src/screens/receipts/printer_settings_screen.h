#pragma once

#include "core/state/container.h"

#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

namespace qv::ui {

// How receipts reach the printer (always the system's print dialog, so
// there is nothing to set up) and a test print of the newest order.
class PrinterSettingsScreen : public QWidget {
    Q_OBJECT
public:
    explicit PrinterSettingsScreen(state::ProviderContainer &container, QWidget *parent = nullptr);

    QString statusText() const { return _status; }

    QCoro::Task<> _testPrint();

private:
    state::ProviderContainer &_container;
    QString _status = QStringLiteral("System Printer Ready");
};

} // namespace qv::ui
