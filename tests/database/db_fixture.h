#pragma once

#include "core/database/app_database.h"
#include "support/await.h"
#include "support/seeds.h"
#include "support/temp_data_dir.h"

#include <QSignalSpy>

namespace qv::test {

// A database in a temporary data folder, opened at the first statement.
class DbTest : public DataDirTest {
protected:
    void SetUp() override { db = std::make_unique<db::AppDatabase>(db::openConnection()); }
    void TearDown() override { db.reset(); }

    // Runs raw SQL on the database thread (test set-up and inspection).
    db::QueryResult sql(const QString &text, std::vector<db::SqlValue> params = {})
    {
        return await(db->customSelect(text, std::move(params)));
    }
    qint64 scalar(const QString &text, std::vector<db::SqlValue> params = {})
    {
        auto r = sql(text, std::move(params));
        return r.rows.empty() ? -1 : db::readInteger(r.rows.front().front());
    }

    std::unique_ptr<db::AppDatabase> db;
    Seeds seeds{[this]() -> db::AppDatabase & { return *db; }};
};

} // namespace qv::test
