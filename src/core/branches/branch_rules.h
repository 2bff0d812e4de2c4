#pragma once

// Who may manage branches, what a branch name must be, and where the sales
// periods of the branch screen begin.

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <optional>

namespace qv::branches {

// Only the owner adds, edits and deletes branches; a missing or unknown role
// may not.
bool mayManageBranches(QStringView roleText);

// The refusal a branch write throws for anyone else.
QString notAllowedText();

// A branch's name and address as an edit form shows them.
struct BranchTexts {
    QString name;
    QString address;
};

// Why a typed branch name cannot be saved, or nothing: a name that is empty
// once trimmed.
std::optional<QString> nameRefusal(const QString &name);

// Where the business's sales periods begin, in local time: today's midnight,
// the Monday of this week at midnight, the 1st of the month at midnight.
// Each period counts orders created at or after its start, with no end.
struct SalesStarts {
    QDateTime today;
    QDateTime week;
    QDateTime month;
};
SalesStarts salesStarts(const QDateTime &now);

} // namespace qv::branches
