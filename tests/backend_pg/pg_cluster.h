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

class PgCluster;

// A connection of its own to the cluster, as a second client of the hosted
// REST layer: its statements go out without waiting for their answer, so a
// test can hold one transaction while another waits for it.
class PgSession {
public:
    ~PgSession();
    PgSession(const PgSession &) = delete;
    PgSession &operator=(const PgSession &) = delete;

    bool ready() const { return _conn != nullptr; }
    // Sends `sql` (one or more statements); false when it could not go.
    bool send(const QString &sql);
    // Whether the statement sent is waiting for a lock another holds,
    // within `timeoutMs`; false as soon as it ended instead.
    bool waitsForLock(int timeoutMs = 5000);
    // The answer to the statement sent (its last statement's rows, or its
    // first error); not ok with error "still waiting" when none came
    // within `timeoutMs`, and the statement is then cancelled.
    PgResult answer(int timeoutMs = 10000);
    // Sends and answers.
    PgResult exec(const QString &sql, int timeoutMs = 10000);
    // What the server said besides its answers (notices, plans that
    // auto_explain reports at notice level), in order, since it opened.
    const QStringList &notices() const { return _notices; }

private:
    friend class PgCluster;
    PgSession(pg_conn *conn, PgCluster *cluster);
    bool busy();

    pg_conn *_conn;
    PgCluster *_cluster;
    int _pid = 0;
    bool _sent = false;
    QStringList _notices;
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

    // A new connection as the superuser; the caller sets its role.
    std::unique_ptr<PgSession> session();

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
