// Writes the schema of a fresh file at the current version (kSchemaVersion)
// to <folder>/v<version>.sql; run through scripts/freeze-schema. A file of
// that version already there is rewritten only when its tables and columns
// are the same (indexes and the triggers made at opening may change without
// a version); otherwise nothing is written and the differences are named.

#include "schema_freeze/frozen_schema.h"

#include "core/database/migration.h"
#include "core/database/schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <exception>

using namespace qv;
using namespace qv::schema_freeze;

namespace {

int freeze(const QString &folder)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        err << "no scratch folder\n";
        return 1;
    }
    // The version's tables are those the table descriptions make.
    db::Connection described(scratch.filePath(QStringLiteral("described.sqlite")));
    db::createAllTables(described);
    const TableShapes tables = tableShapes(described);
    db::Connection fresh(scratch.filePath(QStringLiteral("fresh.sqlite")));
    db::runMigration(fresh, db::Migration::standard());
    const QList<SchemaEntry> entries = readSchema(fresh, tableNames(described));

    const QString path = frozenPath(folder, db::kSchemaVersion);
    if (QFile::exists(path)) {
        const QStringList changes = shapeDifferences(
            versionTableShapes(readFrozen(folder, db::kSchemaVersion), scratch.filePath(QStringLiteral("frozen.sqlite"))),
            QStringLiteral("the frozen file"), tables, QStringLiteral("the table descriptions"));
        if (!changes.isEmpty()) {
            err << "The tables differ from version " << db::kSchemaVersion << " as frozen in " << path << ":\n  "
                << changes.join(QStringLiteral("\n  "))
                << "\nA version that has shipped keeps its tables: raise kSchemaVersion (core/database/schema.h), "
                   "add its step to upgradeSchema (core/database/migration.cpp) and run this again. If version "
                << db::kSchemaVersion << " has not shipped yet, delete its file and run this again.\n";
            return 1;
        }
    }
    QDir().mkpath(folder);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        err << "cannot write " << path << "\n";
        return 1;
    }
    file.write(frozenText(db::kSchemaVersion, entries).toUtf8());
    out << "wrote " << path << "\n";
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        QTextStream(stderr) << "usage: freeze_schema <folder of the frozen versions>\n";
        return 2;
    }
    try {
        return freeze(args[1]);
    } catch (const std::exception &e) {
        QTextStream(stderr) << e.what() << "\n";
        return 1;
    }
}
