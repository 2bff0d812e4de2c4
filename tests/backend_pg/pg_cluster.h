#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

struct pg_conn;

namespace qv::backend::test {

// The answer to one statement: the error (with its SQLSTATE) or the rows.
struct PgResult {
    bool ok = false;
    QString error;
    QString sqlState;
    std::vector<QStringList> rows;
    QString value(size_t row = 0, int column = 0) const
    {
        return row < rows.size() && column < rows[row].size() ? rows[row][column] : QString();
    }
};

// A private PostgreSQL 15 cluster for one test program: a temporary folder,
// a unix socket inside it and nothing listening on the network. The hosted
// platform's fixture and the backend's migrations are applied once.
class PgCluster {
public:
    // Started on first use; stopped when the program's tests end.
    static PgCluster &shared();
    static void stopShared();

    ~PgCluster();

    bool ready() const { return _conn != nullptr; }
    QString failure() const { return _failure; }

    // Runs SQL as the superuser on the one connection.
    PgResult exec(const QString &sql);

    // Runs the psql client against `database` of this cluster, as the
    // superuser; false when it fails. `output` gets what it printed.
    bool psql(const QString &database, const QStringList &arguments, QString *output = nullptr);

    // Sets the claims of the hosted REST layer for the open transaction:
    // the role, and the account's id as `sub` (none for the anonymous key).
    PgResult actAs(const QString &role, const QString &userId);

private:
    PgCluster();
    bool start();
    bool runTool(const QString &tool, const QStringList &arguments, QString *output = nullptr);
    bool applyFile(const QString &path);
    void stop();

    QTemporaryDir _dir;
    QString _binDir;
    bool _asPostgresUser = false;
    bool _running = false;
    pg_conn *_conn = nullptr;
    QString _failure;
};

} // namespace qv::backend::test
