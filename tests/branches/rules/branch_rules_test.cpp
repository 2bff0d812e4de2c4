// Who may manage branches, the branch name rule and where the sales periods
// of the branch screen begin.
#include "core/branches/branch_rules.h"

#include <gtest/gtest.h>

using namespace qv::branches;

namespace {

QDateTime at(int month, int day, int h = 0, int m = 0, int s = 0)
{
    // Builds a local time in 2026; hour, minute and second default to zero, so at(3, 4) is
    // midnight on 4 March.
    return QDateTime(QDate(2026, month, day), QTime(h, m, s));
}

} // namespace

TEST(BranchRulesTest, OnlyTheOwnerManagesBranches)
{
    // Only the exact lowercase "owner" may manage branches. "Owner", the empty role and every
    // other role are refused, so the match is case-sensitive.
    const struct {
        const char *role;
        bool allowed;
    } cases[] = {
        {"owner", true},    {"manager", false}, {"cashier", false}, {"staff", false},
        {"delivery", false}, {"", false},       {"Owner", false},   {"admin", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(mayManageBranches(QString::fromLatin1(c.role)), c.allowed) << c.role;
}

TEST(BranchRulesTest, ANameOfOnlySpacesIsRefused)
{
    // Empty text and text of only spaces and tabs both get the same refusal. A padded name is
    // accepted as it is.
    EXPECT_EQ(nameRefusal(QString()), "Branch name cannot be empty.");
    EXPECT_EQ(nameRefusal(QStringLiteral(" \t ")), "Branch name cannot be empty.");
    EXPECT_EQ(nameRefusal(QStringLiteral("  Riverside  ")), std::nullopt);
}

TEST(BranchRulesTest, PeriodsStartAtMidnightOnTodayMondayAndTheFirst)
{
    const struct {
        const char *when;
        QDateTime now;
        QDateTime today;
        QDateTime week;
        QDateTime month;
    } cases[] = {
        {"a Wednesday", at(3, 4, 10), at(3, 4), at(3, 2), at(3, 1)},
        {"Monday at midnight", at(3, 2), at(3, 2), at(3, 2), at(3, 1)},
        {"Sunday's last second", at(3, 8, 23, 59, 59), at(3, 8), at(3, 2), at(3, 1)},
        {"the 1st, a Sunday: the week began last month", at(3, 1, 9), at(3, 1), at(2, 23), at(3, 1)},
        {"across the new year", QDateTime(QDate(2027, 1, 1), QTime(8, 0)), QDateTime(QDate(2027, 1, 1), QTime(0, 0)),
         at(12, 28), QDateTime(QDate(2027, 1, 1), QTime(0, 0))},
    };
    for (const auto &c : cases) {
        const SalesStarts starts = salesStarts(c.now);
        EXPECT_EQ(starts.today, c.today) << c.when;
        EXPECT_EQ(starts.week, c.week) << c.when;
        EXPECT_EQ(starts.month, c.month) << c.when;
    }
}
