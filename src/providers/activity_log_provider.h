#pragma once

#include "core/database/tables/activity_logs.h"
#include "core/state/container.h"

#include <QString>

#include <vector>

namespace qv {

// A line of the audit trail with the full name of the user who wrote it.
struct ActivityLogWithUser {
    db::ActivityLog log;
    QString employeeName;

    bool operator==(const ActivityLogWithUser &) const = default;
};

// The signed-in business's newest 200 lines that have a local user row,
// newest first; a line of a removed user is left out. Read once per opening
// (and again when the signed-in business changes); dropped when no screen
// watches it.
extern const state::FutureProvider<std::vector<ActivityLogWithUser>> activityLogProvider;

inline constexpr int kActivityLogLimit = 200;
inline constexpr int kActivityLogPageSize = 15;

// How the log viewer orders its lines.
enum class ActivityLogSort { dateDesc, dateAsc, actionAsc, actionDesc };

// One page of the lines that match a search, in a chosen order.
struct ActivityLogPage {
    std::vector<ActivityLogWithUser> lines; // the page's lines
    int matching = 0;                       // lines that pass the search
    int pages = 1;                          // at least one
    int page = 1;                           // the page shown, pulled back onto the last one
};

// Keeps the lines whose action, user name or reason holds `query` (already
// in lower case; empty keeps all), sorts them (actions by character code, so
// upper case comes first) and cuts out page `page` of 15.
ActivityLogPage activityLogPage(const std::vector<ActivityLogWithUser> &lines, const QString &query,
                                ActivityLogSort sort, int page);

} // namespace qv
