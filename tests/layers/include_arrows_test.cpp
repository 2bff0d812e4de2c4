// The layers of src/ may only include downwards: each #include line of every
// source file is checked against the house guide's arrows, and so are the
// include lines of the headers it includes (one hop), so a screen cannot
// reach the database through a holder's header.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTextStream>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

namespace {

// One forbidden arrow: from files under `from`, an include starting with
// `to` (a folder, a file, or a file-name prefix such as "connection").
struct Arrow {
    // Compared with startsWith against the including file's path relative to src/, so "screens/"
    // covers every file at any depth below that folder. A file directly in src/, such as main.cpp,
    // starts with no entry's prefix and may include anything.
    const char *from;
    // Compared as the include is written, not resolved to a path, so "core/database/connection"
    // matches connection.h and any other name beginning that way. A rule can only match includes
    // written from src/.
    const char *to;
    // Appended after the colon of each reported line, so a failure names the rule as well as the
    // file.
    const char *why;
};

constexpr Arrow kForbidden[] = {
    {"core/", "providers/", "the core includes nothing above it"},
    {"core/", "services/", "the core includes nothing above it"},
    {"core/", "screens/", "the core includes nothing above it"},
    {"core/", "widgets/", "the core includes nothing above it"},
    {"core/", "app/", "the core includes nothing above it"},
    {"providers/", "screens/", "holders and notifiers include no user interface"},
    {"providers/", "widgets/", "holders and notifiers include no user interface"},
    {"providers/", "app/", "holders and notifiers include no user interface"},
    {"services/", "screens/", "services include no user interface"},
    {"services/", "widgets/", "services include no user interface"},
    {"services/", "app/", "services include no user interface"},
    {"screens/", "app/", "the program's composition includes the screens, not the other way"},
    {"screens/", "core/database/app_database.h", "screens reach the database through notifiers and holders"},
    {"screens/", "core/database/connection", "screens reach the database through notifiers and holders"},
    {"screens/", "core/database/worker", "screens reach the database through notifiers and holders"},
    {"screens/", "core/backend/", "screens reach the backend through notifiers"},
    {"widgets/", "providers/", "widgets use no holders"},
    {"widgets/", "core/state/container", "widgets use no holders"},
    {"widgets/", "core/state/state.h", "widgets use no holders"},
    {"widgets/", "core/state/state_notifier.h", "widgets use no holders"},
    {"widgets/", "core/state/watched_query.h", "widgets use no holders"},
    {"widgets/", "screens/", "widgets are below the screens"},
    {"widgets/", "app/", "widgets are below the program's composition"},
};

// Why `file` (relative to src/) may not include `included`, if it may not.
std::optional<QString> forbiddenArrow(const QString &file, const QString &included)
{
    // Linear scan over both prefixes of each entry; the first entry whose from and to both match
    // wins.
    for (const Arrow &arrow : kForbidden) {
        if (file.startsWith(QLatin1String(arrow.from)) && included.startsWith(QLatin1String(arrow.to)))
            return QString::fromLatin1(arrow.why);
    }
    // No entry matched, so the include is allowed; callers test only has_value().
    return std::nullopt;
}

// The quoted includes of one file with their line numbers.
std::vector<std::pair<int, QString>> quotedIncludes(const QString &path)
{
    // Only quoted includes are captured, so angle-bracket ones (Qt, the standard library) are
    // never checked. Spaces before '#' and between '#' and "include" are accepted.
    static const QRegularExpression line(QStringLiteral("^\\s*#\\s*include\\s*\"([^\"]+)\""));
    std::vector<std::pair<int, QString>> found;
    QFile file(path);
    // An unreadable file yields no includes instead of failing here; SourcesIncludeOnlyDownwards
    // asserts afterwards that something was read at all.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return found;
    QTextStream in(&file);
    int number = 0;
    while (!in.atEnd()) {
        // Incremented before the read, so the first line is 1, as an editor numbers it.
        ++number;
        const QRegularExpressionMatch match = line.match(in.readLine());
        if (match.hasMatch())
            found.emplace_back(number, match.captured(1));
    }
    return found;
}

// The include lines of every source file under `root`, by path relative to it.
std::map<QString, std::vector<std::pair<int, QString>>> includesUnder(const QDir &root)
{
    // Keys are paths relative to root, the same form an include written from src/ takes. That is
    // what lets violationsOf find a header's own includes by the included text.
    std::map<QString, std::vector<std::pair<int, QString>>> found;
    // Headers are collected as well as sources; without them as keys the one-hop check would find
    // nothing to follow.
    QDirIterator it(root.absolutePath(), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        found[root.relativeFilePath(path)] = quotedIncludes(path);
    }
    return found;
}

// Every include line of the sources that goes against an arrow: directly,
// or one hop deep (a header the file includes includes what the file may
// not).
QStringList violationsOf(const std::map<QString, std::vector<std::pair<int, QString>>> &sources)
{
    QStringList violations;
    for (const auto &[file, includes] : sources) {
        for (const auto &[number, included] : includes) {
            if (const std::optional<QString> why = forbiddenArrow(file, included))
                violations << QStringLiteral("src/%1:%2: includes \"%3\": %4").arg(file).arg(number).arg(included, *why);
            // Succeeds only when the included text is a key, that is a file under root written
            // from src/. Anything else ends the walk after the direct check.
            const auto header = sources.find(included);
            if (header == sources.end())
                continue;
            for (const auto &[hopNumber, hopIncluded] : header->second) {
                if (const std::optional<QString> why = forbiddenArrow(file, hopIncluded))
                    violations << QStringLiteral("src/%1:%2: includes \"%3\", which includes \"%4\" (line %5): %6")
                                      .arg(file)
                                      .arg(number)
                                      .arg(included, hopIncluded)
                                      .arg(hopNumber)
                                      .arg(*why);
            }
        }
    }
    // Sorted so the failure message is the same whatever order the files were walked in.
    violations.sort();
    return violations;
}

} // namespace

// Checks the table on its own; the paths are never looked up on disk.
TEST(IncludeArrows, RulesCatchUpwardIncludes)
{
    const struct {
        const char *file;
        const char *included;
        bool forbidden;
    } cases[] = {
        {"core/sync/sync_engine.cpp", "providers/auth_provider.h", true},
        {"core/database/app_database.h", "widgets/fonts.h", true},
        {"core/orders/order_rules.cpp", "core/constants/enums.h", false},
        {"providers/order_provider.cpp", "core/database/app_database.h", false},
        {"providers/order_provider.cpp", "screens/orders/order_cards.h", true},
        {"services/printer_service.cpp", "widgets/print_support.h", true},
        {"screens/orders/order_list_screen.h", "core/database/app_database.h", true},
        {"screens/orders/order_list_screen.h", "core/database/queries_orders.h", false},
        {"screens/orders/order_list_screen.h", "core/database/tables/orders.h", false},
        {"screens/signin/login_screen.cpp", "core/database/connection.h", true},
        {"screens/signin/login_screen.cpp", "core/database/worker.h", true},
        {"screens/signin/login_screen.cpp", "core/backend/supabase_client.h", true},
        {"screens/signin/login_screen.cpp", "core/auth/auth_types.h", false},
        {"screens/frame/dashboard_screen.cpp", "app/theme.h", true},
        {"screens/frame/dashboard_screen.cpp", "providers/sync_provider.h", false},
        {"widgets/print_support.h", "core/state/container.h", true},
        {"widgets/print_support.cpp", "providers/database_provider.h", true},
        {"widgets/modal_overlay.h", "core/state/completer.h", false},
        {"widgets/app_bar.cpp", "screens/frame/nav_entries.h", true},
        {"app/root_view.cpp", "screens/frame/dashboard_screen.h", false},
        {"main.cpp", "core/backend/supabase_client.h", false},
    };
    // Each case states whether the pair should hit any entry. The main.cpp case hits none because
    // no from-prefix matches it.
    for (const auto &c : cases) {
        // Names the arrow in any failure, since the loop runs every case under one test.
        SCOPED_TRACE(std::string(c.file) + " -> " + c.included);
        EXPECT_EQ(forbiddenArrow(QString::fromLatin1(c.file), QString::fromLatin1(c.included)).has_value(),
                  c.forbidden);
    }
}

TEST(IncludeArrows, AHeaderOneHopDeepCountsAsIncluded)
{
    using Includes = std::vector<std::pair<int, QString>>;
    // The home screen chain (auth_provider.h including core/auth/auth_types.h) is allowed for
    // screens. order_provider.cpp including its own header is allowed too. So exactly one
    // violation must come from these five files.
    const std::map<QString, Includes> sources{
        {"screens/orders/order_list_screen.cpp", Includes{{3, "providers/order_provider.h"}}},
        {"providers/order_provider.h", Includes{{3, "core/database/app_database.h"}}},
        {"providers/order_provider.cpp", Includes{{1, "providers/order_provider.h"}}},
        {"screens/frame/home_screen.cpp", Includes{{2, "providers/auth_provider.h"}}},
        {"providers/auth_provider.h", Includes{{4, "core/auth/auth_types.h"}}},
    };
    const QStringList violations = violationsOf(sources);
    // Asserted before front() is read, so an empty list stops the test instead of being indexed.
    ASSERT_EQ(violations.size(), 1) << violations.join(QLatin1Char('\n')).toStdString();
    // Only the prefix is compared, which leaves the reason text free to change in the table.
    EXPECT_TRUE(violations.front().startsWith(QStringLiteral(
        "src/screens/orders/order_list_screen.cpp:3: includes \"providers/order_provider.h\", which includes "
        "\"core/database/app_database.h\" (line 3)")))
        << violations.front().toStdString();
}

TEST(IncludeArrows, SourcesIncludeOnlyDownwards)
{
    // QUORVANE_SOURCE_DIR must expand to a string literal for QStringLiteral; it is expected to
    // point at src/.
    const QDir root(QStringLiteral(QUORVANE_SOURCE_DIR));
    // Without this, a wrong root would give no file that matches a from-prefix, and the check
    // would pass with nothing checked.
    ASSERT_TRUE(root.exists(QStringLiteral("core"))) << root.absolutePath().toStdString();
    const auto sources = includesUnder(root);
    const bool anyInclude = std::any_of(sources.begin(), sources.end(),
                                        [](const auto &source) { return !source.second.empty(); });
    // A root that exists but yields no quoted include at all is treated the same way as a wrong
    // one.
    ASSERT_TRUE(anyInclude) << "no include lines read under " << root.absolutePath().toStdString();
    const QStringList violations = violationsOf(sources);
    // Lists every violation, one per line, each with its file, line and reason.
    EXPECT_TRUE(violations.isEmpty()) << violations.join(QLatin1Char('\n')).toStdString();
}
