/*
 * Builds the settings menu from the settings-surface entries that the signed-in role sees, and
 * adds a restriction card for anyone who is not an administrator. rebuild() empties the content
 * and lays the cells out again. It runs at construction, on every auth state change, and whenever
 * the width crosses gridAbove. Wide screens get a two-column TileGrid and narrow ones get a single
 * column. Each entry tile pushes its entry's screen as a page. _cells holds the current cells so
 * that entryTitles() and restrictionShown() can inspect them.
 */
#include "screens/frame/settings_menu_screen.h"

#include "widgets/style/frame_style.h"
#include "widgets/style/theme.h"
#include "widgets/style/theme_follow.h"
#include "providers/auth_provider.h"
#include "widgets/tile_grid.h"
#include "widgets/content_button.h"
#include "widgets/elided_label.h"
#include "screens/frame/nav_entries.h"
#include "widgets/app_bar.h"
#include "widgets/common_widgets.h"
#include "widgets/fonts.h"
#include "widgets/page_scroll.h"
#include "widgets/style/scales.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv::ui {

namespace {

// Builds one entry as a clickable row: accent icon, elided title and a chevron. entryTitles()
// reads the entryTitle property back. The object name is "entry" followed by the entry's screen
// name.
QPushButton *entryTile(const NavEntry &entry, QWidget *parent)
{
    auto *tile = new ContentButton(parent);
    tile->setProperty("settingsEntry", true);
    tile->setProperty("entryTitle", entry.title);
    tile->setObjectName(QStringLiteral("entry") + entry.screen);
    tile->setAccessibleName(entry.title);
    tile->setCursor(Qt::PointingHandCursor);
    tile->setMinimumHeight(72);
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(space::regular, space::medium, space::medium, space::medium);
    row->setSpacing(space::regular);
    auto *icon = iconLabel(entry.icon, frame::accent(entry.accent), iconSize::regular, tile);
    icon->setProperty("tileIcon", entry.accent);
    icon->setFixedSize(44, 44);
    row->addWidget(icon);
    auto *label = new ElidedLabel(entry.title, tile);
    label->setFont(Fonts::head(fontSize::subtitle, QFont::Bold));
    row->addWidget(label, 1);
    row->addWidget(themedIconLabel(QStringLiteral("chevron_right"), &ThemeColors::hint, iconSize::regular, tile));
    return tile;
}

// The object name restrictionCard is how restrictionShown() and the narrow layout recognise this
// card. The stretches above and below keep the lock and text vertically centred when the card is
// taller than its content.
QFrame *restrictionCard(QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("restrictionCard"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(space::regular, space::medium, space::regular, space::medium);
    column->setSpacing(space::xsmall);
    column->addStretch(1);
    column->addWidget(themedIconLabel(QStringLiteral("lock"), &ThemeColors::disabled, iconSize::huge, card),
                      0, Qt::AlignHCenter);
    auto *text = new QLabel(QStringLiteral("Administrative settings are restricted.\nPlease contact an Owner or Manager."),
                            card);
    text->setObjectName(QStringLiteral("restrictionText"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    text->setFont(Fonts::sub(fontSize::caption));
    column->addWidget(text);
    column->addStretch(1);
    return card;
}

} // namespace

SettingsMenuScreen::SettingsMenuScreen(state::ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , _container(container)
{
    setObjectName(QStringLiteral("settingsMenuScreen"));
    useScreenStyle(this, ScreenStyle::frameScreens);
    setAutoFillBackground(true);
    // barredPage puts the app bar on this widget and returns the column below it. The content sits
    // in a centred page scroll that is given 800 and space::regular.
    QVBoxLayout *root = barredPage(this, QStringLiteral("Settings"), true).column;
    _content = new QWidget;
    _contentLayout = new QVBoxLayout(_content);
    _contentLayout->setContentsMargins(0, 0, 0, 0);
    _contentLayout->setSpacing(0);
    root->addWidget(centredPageScroll(_content, 800, space::regular), 1);

    // Any auth change rebuilds the tiles, so they follow the current role.
    _subscriptions.push_back(_container.listen(authProvider, [this](const AuthState &) { rebuild(); }));
    // Sets a starting size so that _wide comes from a real width before the first rebuild. At 1280
    // px the first layout is the two-column grid, and resizeEvent switches it if the real width
    // differs.
    resize(1280, 800);
    _wide = width() > gridAbove;
    rebuild();
}

SettingsMenuScreen::~SettingsMenuScreen()
{
    // Clearing here, in the destructor body, ends the subscriptions before any member or the
    // QWidget base is torn down, so an auth change cannot reach rebuild() during destruction.
    _subscriptions.clear();
}

void SettingsMenuScreen::rebuild()
{
    // _cells and _grid pointed into what the layout held, so they are reset along with it.
    clearLayout(_contentLayout);
    _cells.clear();
    _grid = nullptr;

    // roleOf gives staff for empty or unknown role text, so such a user sees the non-administrator
    // entries and the restriction card.
    const UserRole role = roleOf(_container.read(authProvider).role);
    std::vector<QWidget *> cells;
    for (const NavEntry &entry : navEntries(NavSurface::settings, role)) {
        auto *tile = entryTile(entry, _content);
        const QString screen = entry.screen;
        // The screen name is copied into the lambda because entry is a row of a temporary vector.
        connect(tile, &QPushButton::clicked, this, [this, screen] { pushScreen(this, screen, _container); });
        cells.push_back(tile);
    }
    // The restriction card always comes after the entries the role sees.
    if (!isAdministrator(role))
        cells.push_back(restrictionCard(_content));
    _cells = cells;

    if (_wide) {
        // Two columns, cells 3.5 times as wide as high.
        _grid = new TileGrid([](int) { return 2; }, [](int cellWidth) { return int(cellWidth / 3.5); }, 16, _content);
        _grid->setObjectName(QStringLiteral("settingsGrid"));
        for (QWidget *cell : cells)
            _grid->addTile(cell);
        _contentLayout->addWidget(_grid);
    } else {
        auto *list = new QWidget(_content);
        list->setObjectName(QStringLiteral("settingsList"));
        auto *column = new QVBoxLayout(list);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(space::medium);
        // Each cell moves from _content into the list. Here the restriction card gets a 132 px
        // minimum height, while entry tiles already have 72 from entryTile.
        for (QWidget *cell : cells) {
            cell->setParent(list);
            if (cell->objectName() == QLatin1String("restrictionCard"))
                cell->setMinimumHeight(132);
            column->addWidget(cell);
        }
        _contentLayout->addWidget(list);
    }
    // The stretch keeps the cells at the top when the page is taller than they are.
    _contentLayout->addStretch(1);
}

void SettingsMenuScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Only crossing the line rebuilds: 600 px is narrow and 601 px is wide. A resize that stays on
    // one side keeps the existing widgets.
    const bool wide = width() > gridAbove;
    if (wide != _wide) {
        _wide = wide;
        rebuild();
    }
}

QStringList SettingsMenuScreen::entryTitles() const
{
    QStringList titles;
    // The restriction card has no entryTitle property, so its empty title is skipped and only
    // entry titles are returned.
    for (QWidget *cell : _cells) {
        const QString title = cell->property("entryTitle").toString();
        if (!title.isEmpty())
            titles << title;
    }
    return titles;
}

bool SettingsMenuScreen::restrictionShown() const
{
    for (QWidget *cell : _cells) {
        if (cell->objectName() == QLatin1String("restrictionCard"))
            return true;
    }
    return false;
}

int SettingsMenuScreen::columnCount() const
{
    // Reads the count from _wide, not from the grid, so it also answers in the single-column
    // layout where _grid is null.
    return _wide ? 2 : 1;
}

} // namespace qv::ui
