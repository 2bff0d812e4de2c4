// A holder that watches its tables is never invalidated by hand: every
// `invalidate(...)` or `refresh(...)` of a holder under src/ (outside the
// holder mechanism itself) must name a holder that the house guide lists in
// its tables of holders refreshed by hand (read-once holders and the few
// others, each with its reason).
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

// The text as the compiler reads it: comments and the insides of string and
// character literals blanked, line breaks kept so lines still count.
QString codeOnly(const QString &text)
{
    QString out = text;
    const auto blank = [&out](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to && i < out.size(); ++i) {
            if (out[i] != QLatin1Char('\n'))
                out[i] = QLatin1Char(' ');
        }
    };
    static const QRegularExpression rawOpening(QStringLiteral(R"re(R"([^(\s]*)\()re"));
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        const QChar next = i + 1 < text.size() ? text[i + 1] : QChar();
        if (c == QLatin1Char('/') && next == QLatin1Char('/')) {
            const qsizetype end = text.indexOf(QLatin1Char('\n'), i);
            const qsizetype stop = end < 0 ? text.size() : end;
            blank(i, stop);
            i = stop;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const qsizetype end = text.indexOf(QStringLiteral("*/"), i + 2);
            const qsizetype stop = end < 0 ? text.size() : end + 2;
            blank(i, stop);
            i = stop;
        } else if (c == QLatin1Char('R') && next == QLatin1Char('"')
                   && (i == 0 || !(text[i - 1].isLetterOrNumber() || text[i - 1] == QLatin1Char('_')))) {
            const QRegularExpressionMatch opening = rawOpening.match(text, i, QRegularExpression::NormalMatch,
                                                                     QRegularExpression::AnchorAtOffsetMatchOption);
            const QString closing = QLatin1Char(')') + opening.captured(1) + QLatin1Char('"');
            const qsizetype end = opening.hasMatch() ? text.indexOf(closing, opening.capturedEnd()) : -1;
            const qsizetype stop = end < 0 ? text.size() : end + closing.size();
            blank(i + 1, stop);
            i = stop;
        } else if (c == QLatin1Char('"') || (c == QLatin1Char('\'') && !(i > 0 && text[i - 1].isDigit()))) {
            qsizetype j = i + 1;
            while (j < text.size() && text[j] != c && text[j] != QLatin1Char('\n'))
                j += text[j] == QLatin1Char('\\') ? 2 : 1;
            blank(i + 1, j);
            i = j + 1;
        } else {
            ++i;
        }
    }
    return out;
}

// "file:line holder" for each hand refresh in `text`: every
// `invalidate(...)` and `refresh(...)` with an argument, however it is laid
// out over lines. The holder is the argument's name (a family's element
// names its family), or the holder a local name was bound to in the same
// file; "?name" when it names none, which the guide cannot list.
QStringList handInvalidations(const QString &file, const QString &text)
{
    static const QRegularExpression call(
        QStringLiteral(R"(\b(?:invalidate|refresh)\s*\(\s*(?:\*\s*)?(?:(?:\w+\s*::\s*)*(\w+))?\s*(\)?))"));
    const QString code = codeOnly(text);
    QStringList found;
    for (auto calls = call.globalMatch(code); calls.hasNext();) {
        const QRegularExpressionMatch match = calls.next();
        QString name = match.captured(1);
        if (name.isEmpty() && !match.captured(2).isEmpty())
            continue; // no argument: a widget's or layout's own refresh
        if (!name.endsWith(QStringLiteral("Provider"))) {
            const QRegularExpression binding(QStringLiteral(R"(\b%1\s*[={(]\s*[*&]?\s*(?:\w+\s*::\s*)*(\w+Provider)\b)")
                                                 .arg(QRegularExpression::escape(name)));
            const QRegularExpressionMatch bound = name.isEmpty() ? QRegularExpressionMatch() : binding.match(code);
            name = bound.hasMatch() ? bound.captured(1) : QLatin1Char('?') + name;
        }
        const int line = int(code.left(match.capturedStart()).count(QLatin1Char('\n'))) + 1;
        found << QStringLiteral("%1:%2 %3").arg(file).arg(line).arg(name);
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

    const struct {
        const char *name;
        const char *code;
        QStringList found;
    } cases[] = {
        {"one call", "container.invalidate(aProvider);", {"x.cpp:1 aProvider"}},
        {"through a pointer, spaced", "c->invalidate(*holderProvider); _ref.invalidate( employeeListProvider );",
         {"x.cpp:1 holderProvider", "x.cpp:1 employeeListProvider"}},
        {"over lines", "\n_container.invalidate(\n    dailyReportProvider);", {"x.cpp:2 dailyReportProvider"}},
        {"qualified, a family's element", "c.invalidate(qv::orderDetailProvider(id));", {"x.cpp:1 orderDetailProvider"}},
        {"refresh", "const auto v = container.refresh(\n  shopLogoProvider);", {"x.cpp:1 shopLogoProvider"}},
        {"through a local name",
         "const auto &holder = dailyReportProvider;\n// container.invalidate(aProvider);\ncontainer.invalidate(holder);",
         {"x.cpp:3 dailyReportProvider"}},
        {"a name bound to no holder", "container.invalidate(holderFor(branch));", {"x.cpp:1 ?holderFor"}},
        {"comments and texts", "/* c.invalidate(aProvider);\n */ log(\"invalidate(bProvider)\");\n"
                               "auto sql = R\"q(refresh(cProvider))q\"; // refresh(dProvider)",
         {}},
        {"no argument, other names", "layout->invalidate();\n_refresh();\nref.invalidateSelf();\nfolder.refresh();", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(handInvalidations(QStringLiteral("x.cpp"), QString::fromUtf8(c.code)), c.found);
    }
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
        const QString file = root.relativeFilePath(files.next());
        // The mechanism itself passes on whatever holder it is given.
        if (!file.startsWith(QStringLiteral("core/state/")))
            calls << handInvalidations(file, readText(root.filePath(file)));
    }
    ASSERT_FALSE(calls.isEmpty()) << "no invalidation read under " << root.absolutePath().toStdString();
    QStringList unlisted;
    for (const QString &call : calls) {
        if (!listed.contains(call.section(QLatin1Char(' '), -1)))
            unlisted << call;
    }
    EXPECT_TRUE(unlisted.isEmpty()) << "a watched holder is refreshed by hand, the guide does not list it, or the call names no holder (?name):\n"
                                    << unlisted.join(QLatin1Char('\n')).toStdString();
}
