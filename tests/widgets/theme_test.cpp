/*
 * Tests of the theme: the light and dark colour tables, the bundled fonts, the application
 * stylesheet and its placeholders, drop-down popups, tinted icons that repaint on a theme change,
 * and the per-screen style domains that useScreenStyle puts on a root widget. Theme::apply changes
 * application-wide state, so each test that switches to dark switches back to light before it
 * ends. The last test parses every sheet for #object names and searches the source tree for each
 * one.
 */
#include "widgets/style/theme.h"
#include "widgets/fonts.h"
#include "widgets/style/theme_follow.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QFontInfo>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

using namespace qv::ui;

TEST(Theme, BothThemesFollowTheSeedAndTheTable)
{
    const ThemeColors light = Theme::colors(false);
    const ThemeColors dark = Theme::colors(true);
    EXPECT_EQ(light.primary.rgba(), 0xFF4A90D9u);
    EXPECT_EQ(dark.primary.rgba(), 0xFF4A90D9u);
    EXPECT_EQ(light.surface.rgba(), 0xFFF5F7FAu);
    EXPECT_EQ(light.onSurface.rgba(), 0xFF2C3E50u);
    EXPECT_EQ(dark.surface.rgba(), 0xFF121212u);
    EXPECT_EQ(dark.onSurface.rgba(), 0xFFFFFFFFu);
    EXPECT_EQ(light.card.rgba(), 0xFFFFFFFFu);
    EXPECT_EQ(dark.card.rgba(), 0xFF1E1E1Eu);
    EXPECT_EQ(light.appBar.rgba(), 0xFF4A90D9u);
    EXPECT_EQ(dark.appBar.rgba(), 0xFF1E1E1Eu);
    EXPECT_EQ(dark.inputFill.rgba(), 0xFF2C2C2Cu);
    EXPECT_EQ(Theme::palette(true).color(QPalette::Window).rgba(), 0xFF121212u);
    EXPECT_TRUE(Theme::styleSheet(false).contains("border-radius: 14px"));
    EXPECT_FALSE(Theme::styleSheet(true).contains('%')) << "every colour placeholder is filled";
}

TEST(Theme, HeadAndSubResolveToTheBundledFonts)
{
    Fonts::ensureLoaded();
    // QFontInfo reports the family actually matched, so each check fails if the bundled font was
    // not loaded and a fallback was chosen.
    EXPECT_EQ(QFontInfo(Fonts::head(20)).family(), "Quicksand");
    EXPECT_EQ(QFontInfo(Fonts::sub(14)).family(), "Open Sans");
    EXPECT_EQ(QFontInfo(Fonts::icons(24)).family(), "Material Icons");
}

TEST(Theme, ADropDownListOpensWholeWhereItFits)
{
    Theme::apply(false);
    QWidget page;
    page.resize(500, 800);
    auto *type = new QComboBox(&page);
    // Two items with the second selected, so a popup that opened aligned to the current item could
    // push the first row out of sight.
    type->addItems({QStringLiteral("Fixed ₱"), QStringLiteral("Percent %")});
    type->move(20, 300);
    type->setCurrentIndex(1);
    page.show();
    QCoreApplication::processEvents();
    type->showPopup();
    QAbstractItemView *list = type->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
    // Each row's rectangle must lie inside the list's viewport, meaning the list opened whole with
    // nothing scrolled away.
    for (int row = 0; row < type->count(); ++row) {
        const QRect shown = list->visualRect(type->model()->index(row, 0));
        EXPECT_TRUE(list->viewport()->rect().contains(shown)) << row;
    }
    EXPECT_GE(list->window()->geometry().top(), type->mapToGlobal(QPoint(0, 0)).y()) << "opens at or below the box";
    type->hidePopup();
}

TEST(Theme, ATintedIconFollowsAThemeChangeWhileShown)
{
    // The colour of the icon's most opaque pixel.
    const auto inkOf = [](const QLabel *label) {
        // Keeps the most opaque pixel, since antialiased edges are partly transparent and only the
        // solid core carries the tint; rgb() drops the alpha before comparing.
        const QImage image = label->pixmap().toImage();
        QColor ink;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (!ink.isValid() || c.alpha() > ink.alpha())
                    ink = c;
            }
        }
        return ink.rgb();
    };
    Theme::apply(false);
    QWidget page;
    // The label is tinted with the hint member of the current theme colours, which must be read
    // again whenever the theme changes.
    QLabel *arrow = themedIconLabel(QStringLiteral("chevron_right"), &ThemeColors::hint, 24, &page);
    page.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(inkOf(arrow), themeColors(false).hint.rgb());
    // Switching to dark and back checks the shown pixmap is redrawn on each change, not only when
    // it was created.
    Theme::apply(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(inkOf(arrow), themeColors(true).hint.rgb());
    Theme::apply(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(inkOf(arrow), themeColors(false).hint.rgb());
}

TEST(Theme, AScreensOwnRulesReachOnlyItsWidgetsAndFollowTheTheme)
{
    // The same card in a screen that uses the delivery rules and in one that
    // does not: only the first is drawn as a card, in each theme applied
    // while both are open.
    const auto screenWithCard = [](bool scoped) {
        // autoFillBackground makes the screen paint its palette's window colour, so a card with no
        // rule of its own shows the surface colour.
        auto *screen = new QWidget;
        screen->setAutoFillBackground(true);
        if (scoped)
            useScreenStyle(screen, ScreenStyle::delivery);
        auto *card = new QFrame(screen);
        card->setObjectName(QStringLiteral("deliveryCard"));
        card->setGeometry(10, 10, 100, 60);
        screen->resize(120, 80);
        return std::unique_ptr<QWidget>(screen);
    };
    // The card covers 10..109 by 10..69, so the pixel at (60, 40) lies inside it.
    const auto middleOfCard = [](QWidget *screen) { return screen->grab().toImage().pixelColor(60, 40).rgba(); };
    Theme::apply(false);
    const auto scoped = screenWithCard(true);
    const auto plain = screenWithCard(false);
    // The card rule must be absent from the application sheet, so the plain screen can only show
    // the surface colour there.
    EXPECT_FALSE(Theme::styleSheet(false).contains("deliveryCard"));
    for (const bool dark : {false, true, false}) {
        Theme::apply(dark);
        EXPECT_EQ(middleOfCard(scoped.get()), Theme::colors(dark).card.rgba()) << "dark " << dark;
        EXPECT_EQ(middleOfCard(plain.get()), Theme::colors(dark).surface.rgba()) << "dark " << dark;
    }
}

TEST(Theme, EachDomainsRulesAreOnTheRootsThatAskForThemNotInTheApplicationSheet)
{
    // One selector of each domain, and whether a root given several domains
    // holds them in the order that decides a tie between them.
    const struct {
        // The last case gives a root two domains; its selectors must then appear in that order,
        // since of two equally specific rules the later one wins.
        std::initializer_list<ScreenStyle> styles;
        std::initializer_list<const char *> selectors;
    } cases[] = {
        {{ScreenStyle::delivery}, {"QFrame#deliveryCard", "QPushButton#unpaidEntry"}},
        {{ScreenStyle::frame}, {"QFrame#frameSidebar", "QPushButton#newOrderButton"}},
        {{ScreenStyle::frameScreens}, {"QPushButton[menuTile=\"true\"]", "QFrame[statChip=\"teal\"]"}},
        {{ScreenStyle::receipts}, {"QFrame#receiptCard", "QFrame#printerStatusCard"}},
        {{ScreenStyle::orderDetail}, {"QFrame#detailCard", "QFrame#balanceBox"}},
        {{ScreenStyle::newOrder}, {"QWidget#newOrderScreen QFrame#changeBox", "QFrame#addOnsSheet"}},
        {{ScreenStyle::orders}, {"QFrame#orderCardBody", "QLabel#orderStatusChip[accent="}},
        {{ScreenStyle::newOrder, ScreenStyle::orderDetail}, {"QPushButton[quickAmount=\"true\"]", "QPushButton[quickAmount]"}},
        {{ScreenStyle::branches}, {"QFrame#branchSalesHeader", "QFrame#branchCard"}},
    };
    for (const bool dark : {false, true}) {
        Theme::apply(dark);
        const QString application = Theme::styleSheet(dark);
        for (const auto &c : cases) {
            QWidget root;
            useScreenStyle(&root, c.styles);
            // Starting at -1 means the first selector only has to be present, at index 0 or later.
            qsizetype last = -1;
            for (const char *selector : c.selectors) {
                SCOPED_TRACE(std::string(selector) + (dark ? " dark" : " light"));
                EXPECT_FALSE(application.contains(QLatin1String(selector)));
                // indexOf gives -1 for a missing selector, which then fails the check against the
                // previous position.
                const qsizetype at = root.styleSheet().indexOf(QLatin1String(selector));
                EXPECT_GT(at, last) << "present, after the one before";
                last = at;
            }
            EXPECT_FALSE(root.styleSheet().contains('%')) << "every colour placeholder is filled";
        }
    }
    Theme::apply(false);
}

TEST(Theme, EveryObjectNameTheRulesSelectIsSetInTheSources)
{
    // A widget renamed in its screen and not in the rules loses its look
    // without a sound: each #name the application's rules or a domain's
    // rules select must still be written somewhere in src/ outside the rules
    // (setObjectName, a kit widget's name argument).
    QString sources;
    // Reads every .cpp and .h file under the configured source directory into one string, leaving
    // out the style folder where the rules themselves are written.
    QDirIterator files(QStringLiteral(QUORVANE_SOURCE_DIR), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (path.contains(QLatin1String("/widgets/style/")))
            continue;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        sources += QString::fromUtf8(file.readAll());
    }
    ASSERT_TRUE(sources.contains(QLatin1String("setObjectName"))) << "the sources were read";
    // Written whole, or a written key joined to a written suffix ("logo" +
    // QStringLiteral("ImageTile")).
    const auto written = [&sources](const QString &name) {
        const auto quoted = [&sources](const QString &part) {
            return sources.contains(QLatin1Char('"') + part + QLatin1Char('"'));
        };
        if (quoted(name))
            return true;
        // Tries every split point; for a name "abcd" split at 2, "ab" must appear quoted and
        // either `+ QStringLiteral("cd")` or `+ QLatin1String("cd")` must appear too.
        for (qsizetype at = 1; at < name.size(); ++at) {
            const QString suffix = QLatin1Char('"') + name.mid(at) + QStringLiteral("\")");
            if (quoted(name.left(at))
                && (sources.contains(QStringLiteral("+ QStringLiteral(") + suffix)
                    || sources.contains(QStringLiteral("+ QLatin1String(") + suffix)))
                return true;
        }
        return false;
    };

    // Comments are stripped first so a #name inside one is not counted; rule captures the selector
    // text before each brace block, and objectName finds each #identifier in it.
    static const QRegularExpression comment(QStringLiteral(R"(/\*.*?\*/)"), QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression rule(QStringLiteral(R"(([^{}]*)\{[^{}]*\})"));
    static const QRegularExpression objectName(QStringLiteral(R"(#([A-Za-z_][A-Za-z0-9_]*))"));
    Theme::apply(false);
    // The application's sheet, then every domain a root can be given (a
    // domain is one bit of an int), so one added later is read too.
    std::vector<std::pair<QString, QString>> sheets{{QStringLiteral("the application"), Theme::styleSheet(false)}};
    // Builds a root for each ScreenStyle value from 0 to 30 and collects the sheet it receives.
    for (int i = 0; i < 31; ++i) {
        QWidget root;
        useScreenStyle(&root, ScreenStyle(i));
        sheets.emplace_back(QStringLiteral("domain %1").arg(i), root.styleSheet());
    }
    int selected = 0;
    QSet<QString> seen;
    for (auto &[whose, text] : sheets) {
        // remove edits the stored sheet in place and returns it, so `sheet` holds the text without
        // comments.
        const QString sheet = text.remove(comment);
        for (const QRegularExpressionMatch &r : rule.globalMatch(sheet)) {
            for (const QRegularExpressionMatch &n : objectName.globalMatch(r.captured(1))) {
                ++selected;
                const QString name = n.captured(1);
                // Each name is checked in the sources only once, while `selected` still counts
                // every occurrence.
                if (seen.contains(name))
                    continue;
                seen.insert(name);
                EXPECT_TRUE(written(name)) << "#" << name.toStdString() << " is selected by the rules of "
                                           << whose.toStdString() << " and set nowhere in src/";
            }
        }
    }
    // More than 100 selections and a name known from the application's rules show the sheets were
    // parsed, not empty.
    EXPECT_GT(selected, 100) << "the rules were read";
    EXPECT_TRUE(seen.contains(QStringLiteral("snackBarAction"))) << "the application's rules were read";
}
