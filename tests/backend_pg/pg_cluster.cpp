/*
 * Runs a throwaway PostgreSQL server for the test program and gives tests two ways to talk to it.
 * `start` checks for the server binaries, runs initdb and pg_ctl (through runuser when the program
 * runs as root), connects over a unix socket in a temporary folder, and applies the fixture and
 * then the migrations. `PgCluster::exec` runs statements on that one superuser connection. A
 * `PgSession` is a separate connection whose statements are sent without blocking; it checks
 * whether it is stuck on a lock through the cluster's connection, because its own connection is
 * busy.
 */
#include "backend_pg/pg_cluster.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <pwd.h>
#include <unistd.h>

namespace qv::backend::test {

namespace {

// A function-local static, so the cluster is only built on first use and `stopShared` can reset
// it, whose destructor then stops the server.
std::unique_ptr<PgCluster> &sharedSlot()
{
    static std::unique_ptr<PgCluster> cluster;
    return cluster;
}

// The environment variable wins when set to anything non-empty; otherwise the default path is
// used.
QString binDir()
{
    const QString chosen = qEnvironmentVariable("QUORVANE_PG_BIN");
    return chosen.isEmpty() ? QStringLiteral("/usr/lib/postgresql/15/bin") : chosen;
}

} // namespace

// The result of `start` is not checked here: a failed start leaves no connection, so callers learn
// of it through `ready()` and `failure()`.
PgCluster &PgCluster::shared()
{
    std::unique_ptr<PgCluster> &slot = sharedSlot();
    if (!slot) {
        slot.reset(new PgCluster);
        slot->start();
    }
    return *slot;
}

void PgCluster::stopShared()
{
    sharedSlot().reset();
}

PgCluster::PgCluster()
    : _binDir(binDir())
{
}

PgCluster::~PgCluster()
{
    stop();
}

// Output channels are merged so the recorded failure carries the tool's stderr too; a timeout,
// crash or nonzero exit all count as failure.
bool PgCluster::runTool(const QString &tool, const QStringList &arguments, QString *output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    const QString program = QDir(_binDir).filePath(tool);
    if (_asPostgresUser) {
        // initdb refuses root; the cluster belongs to the postgres account.
        QStringList args{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), program};
        args += arguments;
        process.start(QStringLiteral("runuser"), args);
    } else {
        process.start(program, arguments);
    }
    // Two minutes, so a slow initdb finishes but a hung tool still ends the call.
    const bool finished = process.waitForFinished(120000);
    const QString text = QString::fromLocal8Bit(process.readAll());
    if (output)
        *output = text;
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        _failure = tool + QStringLiteral(" failed: ") + text + process.errorString();
        return false;
    }
    return true;
}

// Each step runs only if the previous one succeeded, and every failure leaves its reason in
// `_failure` and returns false.
bool PgCluster::start()
{
    if (!QFileInfo(QDir(_binDir).filePath(QStringLiteral("initdb"))).isExecutable()) {
        _failure = QStringLiteral("PostgreSQL 15 server binaries not found in %1: install the postgresql-15 "
                                  "package (scripts/setup) or point QUORVANE_PG_BIN at them")
                       .arg(_binDir);
        return false;
    }
    if (!_dir.isValid()) {
        _failure = QStringLiteral("no temporary folder for the cluster");
        return false;
    }
    // Under root the folder is handed to the postgres account and every tool is run as that
    // account, since initdb will not run as root.
    if (::geteuid() == 0) {
        const passwd *account = ::getpwnam("postgres");
        if (!account) {
            _failure = QStringLiteral("running as root, but there is no postgres account to run the cluster as");
            return false;
        }
        if (::chown(QFile::encodeName(_dir.path()).constData(), account->pw_uid, account->pw_gid) != 0) {
            _failure = QStringLiteral("cannot hand the cluster folder to the postgres account");
            return false;
        }
        _asPostgresUser = true;
    }
    const QString data = _dir.filePath(QStringLiteral("data"));
    if (!runTool(QStringLiteral("initdb"),
                 {QStringLiteral("-D"), data, QStringLiteral("-U"), QStringLiteral("postgres"),
                  QStringLiteral("--auth=trust"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                  QStringLiteral("--no-sync")}))
        return false;
    // The socket goes into the temporary folder and an empty listen_addresses opens no TCP port;
    // fsync is off because the data is thrown away.
    const QString options = QStringLiteral("-k %1 -c listen_addresses='' -c wal_level=logical -c fsync=off "
                                           "-c max_wal_senders=0")
                                .arg(_dir.path());
    if (!runTool(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), data, QStringLiteral("-w"), QStringLiteral("-l"),
                                            _dir.filePath(QStringLiteral("server.log")), QStringLiteral("-o"), options,
                                            QStringLiteral("start")}))
        return false;
    // Set right after the server starts, so `stop` shuts it down even when connecting or a
    // migration fails below.
    _running = true;

    const QByteArray conninfo =
        QStringLiteral("host=%1 user=postgres dbname=postgres").arg(_dir.path()).toUtf8();
    _conn = PQconnectdb(conninfo.constData());
    if (PQstatus(_conn) != CONNECTION_OK) {
        _failure = QStringLiteral("cannot connect: ") + QString::fromUtf8(PQerrorMessage(_conn));
        PQfinish(_conn);
        _conn = nullptr;
        return false;
    }
    // Keeps notices raised while the migrations run from reaching the client.
    exec(QStringLiteral("set client_min_messages = warning"));

    // The fixture comes first, then the migrations sorted by file name, so their names set the
    // order. The first file that fails closes the connection, which makes `ready()` false.
    QStringList files{QStringLiteral(QUORVANE_PG_FIXTURE)};
    const QDir migrations(QStringLiteral(QUORVANE_BACKEND_DIR "/migrations"));
    for (const QString &name : migrations.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name))
        files << migrations.filePath(name);
    for (const QString &file : files) {
        if (!applyFile(file)) {
            PQfinish(_conn);
            _conn = nullptr;
            return false;
        }
    }
    return true;
}

bool PgCluster::applyFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        _failure = QStringLiteral("cannot read ") + path;
        return false;
    }
    // The whole file goes out as one PQexec, so it may hold many statements, and the first error
    // stops the rest.
    const PgResult result = exec(QString::fromUtf8(file.readAll()));
    if (!result.ok) {
        _failure = QFileInfo(path).fileName() + QStringLiteral(": ") + result.error;
        return false;
    }
    return true;
}

// -X skips any psqlrc and -q suppresses chatter, so `output` holds only what the arguments
// produce.
bool PgCluster::psql(const QString &database, const QStringList &arguments, QString *output)
{
    QStringList args{QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-h"), _dir.path(),
                     QStringLiteral("-U"), QStringLiteral("postgres"), QStringLiteral("-d"), database};
    args += arguments;
    return runTool(QStringLiteral("psql"), args, output);
}

// The connection is closed before the server stops. Clearing `_running` first makes a second call,
// such as the destructor after `stopShared`, do nothing.
void PgCluster::stop()
{
    if (_conn) {
        PQfinish(_conn);
        _conn = nullptr;
    }
    if (_running) {
        _running = false;
        runTool(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), _dir.filePath(QStringLiteral("data")),
                                           QStringLiteral("-w"), QStringLiteral("-m"), QStringLiteral("immediate"),
                                           QStringLiteral("stop")});
    }
}

// Without a connection the answer is not ok and carries the start failure, or "no cluster" if
// there was none. For several statements PQexec returns only the last result.
PgResult PgCluster::exec(const QString &sql)
{
    PgResult out;
    if (!_conn) {
        out.error = _failure.isEmpty() ? QStringLiteral("no cluster") : _failure;
        return out;
    }
    PGresult *result = PQexec(_conn, sql.toUtf8().constData());
    const ExecStatusType status = PQresultStatus(result);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
        out.ok = true;
        for (int r = 0; r < PQntuples(result); ++r) {
            QStringList row;
            for (int c = 0; c < PQnfields(result); ++c)
                row << QString::fromUtf8(PQgetvalue(result, r, c));
            out.rows.push_back(row);
        }
    } else {
        out.error = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
        out.sqlState = QString::fromUtf8(PQresultErrorField(result, PG_DIAG_SQLSTATE));
    }
    PQclear(result);
    return out;
}

// Each call opens a fresh connection to the same socket as postgres; nothing is returned when the
// cluster never connected.
std::unique_ptr<PgSession> PgCluster::session()
{
    if (!_conn)
        return nullptr;
    const QByteArray conninfo = QStringLiteral("host=%1 user=postgres dbname=postgres").arg(_dir.path()).toUtf8();
    pg_conn *conn = PQconnectdb(conninfo.constData());
    if (PQstatus(conn) != CONNECTION_OK) {
        PQfinish(conn);
        return nullptr;
    }
    return std::unique_ptr<PgSession>(new PgSession(conn, this));
}

// The backend pid is kept for pg_stat_activity lookups, and every notice is appended to `_notices`
// in the order it arrives.
PgSession::PgSession(pg_conn *conn, PgCluster *cluster)
    : _conn(conn)
    , _cluster(cluster)
    , _pid(PQbackendPID(conn))
{
    PQsetNoticeReceiver(
        _conn,
        [](void *self, const PGresult *notice) {
            static_cast<PgSession *>(self)->_notices << QString::fromUtf8(PQresultErrorMessage(notice)).trimmed();
        },
        this);
}

PgSession::~PgSession()
{
    if (_conn)
        PQfinish(_conn);
}

// libpq allows one query in flight per connection, so an answer still pending is collected and
// dropped before the new send.
bool PgSession::send(const QString &sql)
{
    if (_sent)
        answer();
    _sent = PQsendQuery(_conn, sql.toUtf8().constData()) == 1;
    return _sent;
}

// Reading available input first lets PQisBusy report on what the server already sent, without
// blocking.
bool PgSession::busy()
{
    PQconsumeInput(_conn);
    return PQisBusy(_conn) == 1;
}

// Polls every 10 ms and returns false once the statement has finished. It returns true when
// pg_stat_activity shows this backend's wait_event_type as Lock, queried through the cluster's own
// idle connection.
bool PgSession::waitsForLock(int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        if (!busy())
            return false;
        const PgResult state = _cluster->exec(
            QStringLiteral("select wait_event_type from pg_stat_activity where pid = %1").arg(_pid));
        if (state.value() == QLatin1String("Lock"))
            return true;
        QThread::msleep(10);
    }
    return false;
}

// Polls every 5 ms until the timeout. If the statement is still running, a cancel request is sent
// and the answer is marked "still waiting", after which PQgetResult drains whatever the server
// sends back.
PgResult PgSession::answer(int timeoutMs)
{
    PgResult out;
    if (!_sent) {
        out.error = QStringLiteral("nothing sent");
        return out;
    }
    QElapsedTimer clock;
    clock.start();
    while (busy() && clock.elapsed() < timeoutMs)
        QThread::msleep(5);
    if (busy()) {
        PGcancel *cancel = PQgetCancel(_conn);
        char reason[256];
        PQcancel(cancel, reason, sizeof reason);
        PQfreeCancel(cancel);
        out.error = QStringLiteral("still waiting");
    }
    out.ok = out.error.isEmpty();
    // Every statement's result: the first error wins, else the last rows.
    while (PGresult *result = PQgetResult(_conn)) {
        const ExecStatusType status = PQresultStatus(result);
        // Rows are replaced on each result, so sending "select 1; select 2" leaves rows [["2"]];
        // after an error later rows are ignored.
        if (status == PGRES_TUPLES_OK && out.ok) {
            out.rows.clear();
            for (int r = 0; r < PQntuples(result); ++r) {
                QStringList row;
                for (int c = 0; c < PQnfields(result); ++c)
                    row << QString::fromUtf8(PQgetvalue(result, r, c));
                out.rows.push_back(row);
            }
        } else if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && out.error.isEmpty()) {
            out.ok = false;
            out.error = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
            out.sqlState = QString::fromUtf8(PQresultErrorField(result, PG_DIAG_SQLSTATE));
        }
        PQclear(result);
    }
    // Cleared so the next `send` does not try to drain this answer again.
    _sent = false;
    return out;
}

// When sending fails, libpq's connection error message becomes the result's error.
PgResult PgSession::exec(const QString &sql, int timeoutMs)
{
    if (!send(sql)) {
        PgResult out;
        out.error = QString::fromUtf8(PQerrorMessage(_conn));
        return out;
    }
    return answer(timeoutMs);
}

// Builds claims such as {"role":"authenticated","sub":"u1"}, with no sub when `userId` is empty.
// `set local` and the `true` passed to set_config last only for the open transaction, so this must
// be called inside one.
PgResult PgCluster::actAs(const QString &role, const QString &userId)
{
    QString claims = QStringLiteral("{\"role\":\"%1\"").arg(role);
    if (!userId.isEmpty())
        claims += QStringLiteral(",\"sub\":\"%1\"").arg(userId);
    claims += QLatin1Char('}');
    return exec(QStringLiteral("set local role %1; select set_config('request.jwt.claims', '%2', true)")
                    .arg(role, claims));
}

} // namespace qv::backend::test

namespace {
// Stops the program's cluster once its tests have run.
class StopCluster : public ::testing::Environment {
public:
    // gtest calls this after every test has run, so the shared server stops before the program
    // exits.
    void TearDown() override { qv::backend::test::PgCluster::stopShared(); }
};
// Registered during static initialisation, so no test has to remember to stop the cluster.
[[maybe_unused]] ::testing::Environment *const stopCluster = ::testing::AddGlobalTestEnvironment(new StopCluster);
} // namespace
