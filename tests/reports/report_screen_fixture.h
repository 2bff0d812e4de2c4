#pragma once

#include "shifts/shifts_fixture.h"

#include "providers/file_share_provider.h"
#include "providers/report_provider.h"
#include "screens/reports/report_figures.h"
#include "screens/reports/report_screen.h"
#include "widgets/painted_rows.h"

#include <QLabel>

#include <memory>

namespace qv::test {

using ui::ReportScreen;

// Shares from a folder of the test's own and never copies anything.
class FolderShare : public FileShare {
public:
    explicit FolderShare(QString folder)
        : _folder(std::move(folder))
    {
    }
    QString folder() override { return _folder; }
    QCoro::Task<std::optional<QString>> chooseCopyPath(QString) override { co_return std::nullopt; }
    void copyToClipboard(const QString &) override {}

private:
    QString _folder;
};

inline QCoro::Task<DailyReportData> fixedFigures(DailyReportData data)
{
    co_return data;
}

// A signed-in shop whose report figures are fixed per period (so the screen
// is tested apart from how they are computed), with shifts, expenses and
// orders written straight to the database.
class ReportScreenTest : public ShiftsTest {
protected:
    // The figures `period` shows, kept while nothing watches them (as the
    // real ones are); counts how often they are computed.
    std::shared_ptr<int> fixFigures(const ReportPeriod &period, const DailyReportData &data)
    {
        auto builds = std::make_shared<int>(0);
        container->overrideWith(dailyReportProvider(period),
                                state::FutureProvider<DailyReportData>(
                                    "fixedFigures", [builds, data](state::Ref) {
                                        ++*builds;
                                        return fixedFigures(data);
                                    },
                                    state::Lifetime::KeepAlive));
        return builds;
    }

    // Fixes the figures of the day, week and month of `selected`.
    void fixAllFigures(const QDateTime &selected, const DailyReportData &data)
    {
        for (const auto tab : {ui::reports::ReportTab::daily, ui::reports::ReportTab::weekly,
                               ui::reports::ReportTab::monthly})
            fixFigures(ui::reports::periodOf(tab, selected), data);
    }

    void addExpense(qint64 amount, const QString &method, const QDateTime &when, const QString &description,
                    const QString &branch = {}, bool voided = false)
    {
        auto row = db::ExpensesCompanion::insert(business, amount, QStringLiteral("supplies"), userId);
        row.paymentMethod = method;
        row.expenseDate = when;
        row.description = description;
        row.branchId = branch.isEmpty() ? branchIds.front() : branch;
        row.isVoided = voided;
        await(database().insert(row));
    }

    // A shift of the signed-in person with its opening cash, closed with
    // `actual` counted when `clockOut` is given.
    void addCountedShift(const QDateTime &clockIn, qint64 opening, std::optional<QDateTime> clockOut,
                         std::optional<qint64> actual)
    {
        auto row = db::ShiftsCompanion::insert(business, userId, clockIn);
        row.openingCash = opening;
        if (clockOut)
            row.clockOut = *clockOut;
        if (actual)
            row.actualCash = *actual;
        await(database().insert(row));
    }

    ReportScreen *showReports(int width = 1280)
    {
        auto *screen = host(new ReportScreen(*container), width, 900);
        EXPECT_TRUE(waitUntil([&] { return !showsSpinner(navigator.get()); }));
        return screen;
    }

    QString textOf(const QString &name) const { return driver().textOf(name); }

    // "label: value" of every shown row whose value label is named `name`.
    QStringList rowsNamed(const QString &name) const
    {
        QStringList rows;
        for (QLabel *value : navigator->findChildren<QLabel *>(name)) {
            if (!value->isVisibleTo(navigator.get()))
                continue;
            QLabel *label = value->parentWidget()->findChildren<QLabel *>().value(0);
            rows << label->text() + QStringLiteral(": ") + value->text();
        }
        return rows;
    }

    // "label: value" of every row of the shown expense list, in its order.
    QStringList expenseRows() const
    {
        QStringList rows;
        auto *list = driver().find<ui::PaintedRows>(QStringLiteral("expenseList"));
        if (!list)
            return rows;
        for (const ui::PaintedRow &row : list->rows())
            rows << row.label + QStringLiteral(": ") + row.value;
        return rows;
    }
};

} // namespace qv::test
