// A holder that watches its tables is never invalidated by hand: every
// `invalidate(<name>Provider)` under src/ must name a holder that the house
// guide lists in its tables of holders refreshed by hand (read-once holders
// and the few others, each with its reason).
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTextStream>

#include <gtest/gtest.h>

namespace {

QString readText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QTextStream(&file).readAll();
}

// The holders named in the first column of the tables of the guide's
// "Notifiers and holders" section.
QSet<QString> holdersTheGuideLists(const QString &guide)
{
    const qsizetype start = guide.indexOf(QStringLiteral("\n## Notifiers and holders"));
    const qsizetype end = guide.indexOf(QStringLiteral("\n## "), start + 1);
    const QString section = guide.mid(start, end < 0 ? -1 : end - start);
    QSet<QString> names;
    static const QRegularExpression row(QStringLiteral(R"(^\s*\|([^|]*)\|)"),
                                        QRegularExpression::MultilineOption);
    static const QRegularExpression name(QStringLiteral(R"(`(\w+Provider)`)"));
    for (auto rows = row.globalMatch(section); rows.hasNext();) {
        const QString cell = rows.next().captured(1);
        for (auto inCell = name.globalMatch(cell); inCell.hasNext();)
            names << inCell.next().captured(1);
    }
    return names;
}

// "file:line holder" for each hand invalidation in `text`.
QStringList handInvalidations(const QString &file, const QString &text)
{
    static const QRegularExpression call(QStringLiteral(R"(\binvalidate\(\s*\*?\s*(\w+Provider)\b)"));
    QStringList found;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].trimmed().startsWith(QStringLiteral("//")))
            continue;
        for (auto calls = call.globalMatch(lines[i]); calls.hasNext();)
            found << QStringLiteral("%1:%2 %3").arg(file).arg(i + 1).arg(calls.next().captured(1));
    }
    return found;
}

} // namespace

TEST(HandRefresh, TheCheckReadsCallsAndTheGuidesTables)
{
    const QString guide = QStringLiteral("# Guide\n\n## Notifiers and holders\n\n| holder | why |\n|---|---|\n"
                                         "| `aProvider`, `bProvider` | read once |\n| `cProvider` | why `dProvider` |\n\n"
                                         "## Tests\n\n| `eProvider` | elsewhere |\n");
    EXPECT_EQ(holdersTheGuideLists(guide), (QSet<QString>{"aProvider", "bProvider", "cProvider"}));
    const QString code = QStringLiteral("container.invalidate(aProvider);\n"
                                        "    // ref.invalidate(ignoredProvider);\n"
                                        "c->invalidate(*holderProvider); _ref.invalidate( employeeListProvider );\n"
                                        "ref.invalidateSelf();\n");
    EXPECT_EQ(handInvalidations(QStringLiteral("x.cpp"), code),
              (QStringList{"x.cpp:1 aProvider", "x.cpp:3 holderProvider", "x.cpp:3 employeeListProvider"}));
}

TEST(HandRefresh, OnlyTheHoldersTheGuideListsAreInvalidatedByHand)
{
    const QDir root(QStringLiteral(QUORVANE_SOURCE_DIR));
    const QSet<QString> listed = holdersTheGuideLists(readText(root.filePath(QStringLiteral("../CONTRIBUTING.md"))));
    ASSERT_TRUE(listed.contains(QStringLiteral("mostAvailedServicesProvider"))) << "the guide's tables were not read";

    QStringList calls;
    QDirIterator files(root.absolutePath(), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        calls << handInvalidations(root.relativeFilePath(path), readText(path));
    }
    ASSERT_FALSE(calls.isEmpty()) << "no invalidation read under " << root.absolutePath().toStdString();
    QStringList unlisted;
    for (const QString &call : calls) {
        if (!listed.contains(call.section(QLatin1Char(' '), -1)))
            unlisted << call;
    }
    EXPECT_TRUE(unlisted.isEmpty()) << "a watched holder is invalidated by hand (or the guide does not list it):\n"
                                    << unlisted.join(QLatin1Char('\n')).toStdString();
}
