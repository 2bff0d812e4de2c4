#pragma once

#include "core/shifts/shift_figures.h"
#include "core/state/container.h"

#include <QString>
#include <QWidget>
#include <QCoro/QCoroTask>

#include <vector>

class QFrame;
class QLabel;

namespace qv::ui {

class AppInput;
class PrimaryButton;

// "Shift Management": the signed-in person's worked time today, this week
// and this month; a shift started with the cash in the drawer, and closed
// with the cash counted, after which a summary shows what the drawer should
// have held and the difference.
class ShiftScreen : public QWidget {
    Q_OBJECT
public:
    explicit ShiftScreen(state::ProviderContainer &container, bool asPage = false, QWidget *parent = nullptr);
    ~ShiftScreen() override;

    AppInput *openingCashField() const { return _openingCash; }
    AppInput *countedCashField() const { return _countedCash; }
    AppInput *notesField() const { return _notes; }

    // What the two buttons do.
    QCoro::Task<> start();
    QCoro::Task<> end();

    // The summary of a close, as a dialog over the window; ends when "Done"
    // is pressed.
    QCoro::Task<> showSummary(shifts::Reconciliation summary);

private:
    QWidget *buildWorkedRow(QWidget *parent);
    QFrame *buildStartCard(QWidget *parent);
    QFrame *buildActiveCard(QWidget *parent);
    void showShift();
    void showWorked();

    state::ProviderContainer &_container;
    QWidget *_workedLoading = nullptr;
    QWidget *_workedRow = nullptr;
    QLabel *_today = nullptr;
    QLabel *_week = nullptr;
    QLabel *_month = nullptr;
    QFrame *_startCard = nullptr;
    QFrame *_activeCard = nullptr;
    QLabel *_startedAt = nullptr;
    QLabel *_openingShown = nullptr;
    AppInput *_openingCash = nullptr;
    AppInput *_countedCash = nullptr;
    AppInput *_notes = nullptr;
    PrimaryButton *_startButton = nullptr;
    PrimaryButton *_endButton = nullptr;
    bool _running = false;
    std::vector<state::Subscription> _subscriptions;
};

} // namespace qv::ui
