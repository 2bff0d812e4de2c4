#pragma once

#include "core/database/app_database.h"

#include <utility>

namespace qv::db {

// The row with this id, read in the write's own transaction; throws
// `missing` (the write's own failure, so its text reaches the screen as it
// is) when no row has that id.
template <RowRecord Row, typename Error>
Row requireRow(Transaction &tx, const QString &id, const Error &missing)
{
    SelectOptions query;
    query.where = Col(QStringLiteral("id")).eq(id);
    std::optional<Row> row = tx.selectFirst<Row>(std::move(query));
    if (!row)
        throw missing;
    return std::move(*row);
}

} // namespace qv::db
