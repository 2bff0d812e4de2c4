#pragma once

#include "customers/customers_fixture.h"

#include "providers/branch_management_provider.h"
#include "screens/branches/branch_management_screen.h"

namespace qv::test {

using ui::BranchCard;
using ui::BranchManagementScreen;

// An order as the sales figures see it: its total, when, where and how.
struct SaleSeed {
    QDateTime at;
    qint64 total = 10000;
    std::optional<QString> branch{}; // the first branch when unset; empty: no branch
    QString status = QStringLiteral("received");
    bool deleted = false;
    QString business{}; // the signed-in business when empty
};

// A signed-in shop with branches, orders written straight to the database,
// and readers for the branch rows, the queue and the branch screen.
class BranchesTest : public CustomersTest {
protected:
    void addSale(const SaleSeed &sale)
    {
        const std::optional<QString> branch = sale.branch
            ? (sale.branch->isEmpty() ? std::nullopt : sale.branch)
            : std::optional<QString>(branchIds.front());
        seeds.order({.branch = branch,
                     .number = QStringLiteral("S-%1").arg(++_sales),
                     .claim = QStringLiteral("CS-%1").arg(_sales),
                     .status = sale.status,
                     .total = sale.total,
                     .createdAt = sale.at,
                     .deleted = sale.deleted,
                     .business = sale.business.isEmpty() ? business : sale.business});
    }

    std::optional<db::Branch> storedBranch(const QString &id)
    {
        db::SelectOptions query;
        query.where = database().branches().id.eq(id);
        auto rows = await(database().select<db::Branch>(query));
        return rows.empty() ? std::nullopt : std::optional<db::Branch>(rows.front());
    }

    std::vector<db::Branch> storedBranches()
    {
        db::SelectOptions query;
        query.orderBy.push_back(database().branches().name.asc());
        return await(database().select<db::Branch>(query));
    }

    // Marks a branch as the backend has it, so a write's pending mark shows.
    void markSynced(const QString &id)
    {
        db::BranchesCompanion synced;
        synced.syncStatus = QStringLiteral("synced");
        await(database().update(synced, database().branches().id.eq(id)));
    }

    BranchManagementScreen *showBranches(int width = 1280, int height = 800)
    {
        auto *screen = host(new BranchManagementScreen(*container), width, height);
        EXPECT_TRUE(waitUntil([&] { return !showsSpinner(navigator.get()); }));
        return screen;
    }

    BranchManagementScreen *screen() const { return qobject_cast<BranchManagementScreen *>(navigator->home()); }

    // The card of a branch, once built and shown.
    BranchCard *card(const QString &branchId) const
    {
        for (auto *c : navigator->findChildren<BranchCard *>())
            if (c->branch().id == branchId && c->isVisible())
                return c;
        return nullptr;
    }

    // The text of a label named `name` on a branch's card.
    QString cardText(const QString &branchId, const QString &name) const
    {
        BranchCard *c = card(branchId);
        auto *label = c ? c->findChild<QLabel *>(name) : nullptr;
        return label ? label->text() : QString();
    }

    bool clickOnCard(const QString &branchId, const QString &button)
    {
        BranchCard *c = card(branchId);
        auto *target = c ? c->findChild<QWidget *>(button) : nullptr;
        return target && ScreenDriver::click(target);
    }

private:
    int _sales = 0;
};

} // namespace qv::test
