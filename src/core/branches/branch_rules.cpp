/*
 * Decides who may manage branches and refuses blank branch names. It also computes where the
 * branch screen's sales periods begin: local midnight of today, of this week's Monday and of the
 * month's first day.
 */
#include "core/branches/branch_rules.h"

#include "core/constants/enums.h"

namespace qv::branches {

bool mayManageBranches(QStringView roleText)
{
    // An unknown or empty role parses to nullopt, which never equals owner, so only the exact text
    // "owner" passes.
    return tryParseEnum<UserRole>(roleText) == UserRole::owner;
}

QString notAllowedText()
{
    return QStringLiteral("Only the owner can manage branches.");
}

std::optional<QString> nameRefusal(const QString &name)
{
    if (name.trimmed().isEmpty())
        return QStringLiteral("Branch name cannot be empty.");
    return std::nullopt;
}

SalesStarts salesStarts(const QDateTime &now)
{
    // Converting to local time first makes every start a local midnight. On a Wednesday, dayOfWeek
    // 3 moves the week start back 2 days.
    const QDate today = now.toLocalTime().date();
    // dayOfWeek() is 1 on Monday and 7 on Sunday.
    return SalesStarts{
        .today = QDateTime(today, QTime(0, 0)),
        .week = QDateTime(today.addDays(-(today.dayOfWeek() - 1)), QTime(0, 0)),
        .month = QDateTime(QDate(today.year(), today.month(), 1), QTime(0, 0)),
    };
}

} // namespace qv::branches
