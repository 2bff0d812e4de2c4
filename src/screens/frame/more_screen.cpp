/*
 * Builds the More page: a header card with the shop's initials, name and user email, four record
 * counts in a grid, a search field, an administrators-only Reports card, and menu tiles grouped
 * into sections. Provider listeners redraw only what they affect. Auth changes rebuild everything,
 * shop settings the header, delivery orders the tiles (for their badge), and record counts only
 * the numbers. rebuild does not read the counts itself: it invalidates their provider, and the new
 * value reaches showCounts through the listener. The test accessors read titles and section names
 * back from the built layout.
 */
#include "screens/frame/more_screen.h"

#include "widgets/style/frame_style.h"
#include "widgets/style/theme.h"
#include "widgets/style/theme_follow.h"
#include "providers/auth_provider.h"
#include "providers/order_read_providers.h"
#include "providers/settings_provider.h"
#include "widgets/tile_grid.h"
#include "widgets/content_button.h"
#include "widgets/elided_label.h"
#include "screens/frame/nav_entries.h"
#include "widgets/app_bar.h"
#include "widgets/fonts.h"
#include "widgets/common_widgets.h"
#include "widgets/style/scales.h"
#include "widgets/text_roles.h"

#include <QAction>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace qv::ui {

namespace {

UserRole currentRole(state::ProviderContainer &container)
{
    // The role string from auth is turned into a UserRole for navEntries and isAdministrator.
    return roleOf(container.read(authProvider).role);
}

QFrame *card(QWidget *parent)
{
    auto *frame = new QFrame(parent);
    // The card look comes from the style sheet through "frameCard".
    frame->setProperty("frameCard", true);
    return frame;
}

QPushButton *menuTile(const NavEntry &entry, int badge, QWidget *parent)
{
    auto *tile = new ContentButton(parent);
    tile->setProperty("menuTile", true);
    tile->setObjectName(QStringLiteral("tile") + entry.screen);
    tile->setAccessibleName(entry.title);
    // "tileTitle" is what tileTitles() reads back, so it must hold the entry's title.
    tile->setProperty("tileTitle", entry.title);
    tile->setCursor(Qt::PointingHandCursor);
    auto *layout = new QVBoxLayout(tile);
    layout->setContentsMargins(space::regular, space::regular, space::regular, space::mediumLarge);
    layout->setSpacing(space::hairline);
    auto *top = new QHBoxLayout;
    top->setSpacing(space::small);
    auto *icon = iconLabel(entry.icon, frame::accent(entry.accent), iconSize::regular, tile);
    // The accent key is kept on the icon for the style sheet.
    icon->setProperty("tileIcon", entry.accent);
    icon->setFixedSize(44, 44);
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addStretch(1);
    // The pill appears only for a count of 1 or more, for example "3 low"; callers pass 0 to
    // entries without a badge.
    if (badge >= 1) {
        auto *pill = new QLabel(QStringLiteral("%1 low").arg(badge), tile);
        pill->setObjectName(QStringLiteral("tileBadge"));
        pill->setFont(Fonts::sub(fontSize::micro, QFont::Bold));
        pill->setFixedHeight(18);
        top->addWidget(pill, 0, Qt::AlignTop);
    }
    layout->addLayout(top);
    layout->addStretch(1);
    auto *title = new ElidedLabel(entry.title, tile);
    title->setObjectName(QStringLiteral("tileTitle"));
    title->setFont(Fonts::head(fontSize::subtitle, QFont::Bold));
    layout->addWidget(title);
    auto *subtitle = new ElidedLabel(entry.subtitle, tile);
    subtitle->setProperty("hintText", true);
    subtitle->setFont(textFont(TextRole::small));
    layout->addWidget(subtitle);
    return tile;
}

} // namespace

int moreColumns(int width)
{
    // Integer division, then clamped: 300 gives 1, raised to 2; 700 gives 3; 1200 gives 5, lowered
    // to 4.
    return std::clamp(width / 212, 2, 4);
}

MoreScreen::MoreScreen(state::ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , _container(container)
{
    setObjectName(QStringLiteral("moreScreen"));
    useScreenStyle(this, ScreenStyle::frameScreens);
    // Everything below goes into the column under the page's app bar.
    QVBoxLayout *root = barredPage(this, QStringLiteral("More"), false).column;

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    root->addWidget(scroll, 1);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(space::regular, space::regular, space::regular, 0);
    column->setSpacing(space::regular);

    // Header: the shop and who is signed in.
    auto *header = card(content);
    header->setObjectName(QStringLiteral("moreHeader"));
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(space::regular, space::regular, space::regular, space::regular);
    headerRow->setSpacing(space::regular);
    // Avatar, shop name and email start empty; rebuildHeader fills them.
    _avatar = new QLabel(header);
    _avatar->setObjectName(QStringLiteral("moreAvatar"));
    _avatar->setFixedSize(56, 56);
    _avatar->setAlignment(Qt::AlignCenter);
    _avatar->setFont(Fonts::head(fontSize::headingLarge, QFont::Bold));
    headerRow->addWidget(_avatar);
    auto *names = new QVBoxLayout;
    names->setSpacing(space::hairline);
    _shopName = new ElidedLabel(QString(), header);
    _shopName->setObjectName(QStringLiteral("moreShopName"));
    _shopName->setFont(textFont(TextRole::title));
    _email = new ElidedLabel(QString(), header);
    _email->setObjectName(QStringLiteral("moreEmail"));
    _email->setProperty("hintText", true);
    _email->setFont(Fonts::sub(fontSize::caption));
    names->addStretch(1);
    names->addWidget(_shopName);
    names->addWidget(_email);
    names->addStretch(1);
    headerRow->addLayout(names, 1);
    column->addWidget(header);

    // Four counts in a row, or two rows of two where a row would cut the
    // captions short (a window of 360).
    const QStringList captions{QStringLiteral("Customers"), QStringLiteral("Orders"), QStringLiteral("Services"),
                               QStringLiteral("Items")};
    // These keys build the object names count_cust, count_ord, count_svc and count_inv, in the
    // caption order.
    const QStringList keys{QStringLiteral("cust"), QStringLiteral("ord"), QStringLiteral("svc"), QStringLiteral("inv")};
    std::vector<QWidget *> boxes;
    int widest = 0;
    for (int i = 0; i < captions.size(); ++i) {
        auto *box = card(content);
        box->setProperty("statBox", true);
        box->setObjectName(QStringLiteral("count_") + keys[i]);
        auto *boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(space::small, space::medium, space::small, space::medium);
        boxLayout->setSpacing(space::hairline);
        auto *value = new QLabel(QStringLiteral("0"), box);
        value->setProperty("statValue", true);
        value->setObjectName(QStringLiteral("countValue"));
        value->setAlignment(Qt::AlignCenter);
        value->setFont(Fonts::head(fontSize::headingLarge, QFont::Bold));
        auto *label = new ElidedLabel(captions[i].toUpper(), box);
        label->setProperty("statLabel", true);
        label->setAlignment(Qt::AlignCenter);
        label->setFont(Fonts::sub(fontSize::micro, QFont::DemiBold));
        boxLayout->addWidget(value);
        boxLayout->addWidget(label);
        // widest is the longest caption's width plus the box's side margins: the narrowest cell
        // that shows every caption in full.
        widest = std::max(widest, QFontMetrics(label->font()).horizontalAdvance(label->text()) + 2 * space::small);
        boxes.push_back(box);
        // _countLabels follows caption order, which showCounts relies on to pair values with
        // labels.
        _countLabels.push_back(value);
    }
    // Polishing first applies the style sheet, so the height read next matches what is drawn;
    // every count cell uses that one height.
    boxes.front()->ensurePolished();
    const int boxHeight = boxes.front()->sizeHint().height();
    const int gap = space::medium;
    auto *counts = new TileGrid(
        [widest, gap](int width) { return (width - 3 * gap) / 4 >= widest ? 4 : 2; },
        [boxHeight](int) { return boxHeight; }, gap, content);
    counts->setObjectName(QStringLiteral("moreCounts"));
    for (QWidget *box : boxes)
        counts->addTile(box);
    column->addWidget(counts);

    // Search over the tile titles.
    _search = new QLineEdit(content);
    _search->setObjectName(QStringLiteral("moreSearch"));
    _search->setPlaceholderText(QStringLiteral("Search menu..."));
    // Both actions start without icons; the followTheme callback sets them in the theme's hint
    // colour.
    auto *searchIcon = _search->addAction(QIcon(), QLineEdit::LeadingPosition);
    auto *clear = _search->addAction(QIcon(), QLineEdit::TrailingPosition);
    followTheme(_search, [searchIcon, clear](const ThemeColors &c) {
        searchIcon->setIcon(materialIcon(QStringLiteral("search"), c.hint, iconSize::compact));
        clear->setIcon(materialIcon(QStringLiteral("clear"), c.hint, iconSize::compact));
    });
    clear->setObjectName(QStringLiteral("moreSearchClear"));
    clear->setToolTip(QStringLiteral("Clear"));
    // The clear action is shown only while the field holds text.
    clear->setVisible(false);
    connect(clear, &QAction::triggered, _search, [this] { _search->clear(); });
    connect(_search, &QLineEdit::textChanged, this, [this, clear](const QString &text) {
        // The query is kept lower-case, and titles are lower-cased before matching, so the search
        // ignores case.
        _query = text.toLower();
        clear->setVisible(!_query.isEmpty());
        // Every keystroke rebuilds the header, tiles and counts.
        rebuild();
    });
    column->addWidget(_search);

    // Reports, for administrators.
    auto *reports = new ContentButton(content);
    reports->setObjectName(QStringLiteral("reportsCard"));
    reports->setCursor(Qt::PointingHandCursor);
    reports->setAccessibleName(QStringLiteral("Reports"));
    reports->setFixedHeight(84);
    auto *reportsRow = new QHBoxLayout(reports);
    reportsRow->setContentsMargins(space::large, space::medium, space::regular, space::medium);
    reportsRow->setSpacing(space::regular);
    reportsRow->addWidget(iconLabel(QStringLiteral("bar_chart"), Qt::white, iconSize::xlarge, reports));
    auto *reportsText = new QVBoxLayout;
    reportsText->setSpacing(space::hairline);
    auto *reportsTitle = new ElidedLabel(QStringLiteral("Reports"), reports);
    reportsTitle->setFont(textFont(TextRole::heading));
    auto *reportsLine = new ElidedLabel(QStringLiteral("Sales, profit & top performers"), reports);
    reportsLine->setFont(Fonts::sub(fontSize::caption));
    reportsText->addStretch(1);
    reportsText->addWidget(reportsTitle);
    reportsText->addWidget(reportsLine);
    reportsText->addStretch(1);
    reportsRow->addLayout(reportsText, 1);
    reportsRow->addWidget(iconLabel(QStringLiteral("chevron_right"), Qt::white, iconSize::large, reports));
    connect(reports, &QPushButton::clicked, this,
            [this] { pushScreen(this, QStringLiteral("ReportScreen"), _container); });
    // Kept so rebuildTiles can show or hide the card by role and query.
    _reports = reports;
    column->addWidget(reports);

    // Only this container's contents are cleared and refilled on each tile rebuild.
    _sections = new QWidget(content);
    _sectionsLayout = new QVBoxLayout(_sections);
    _sectionsLayout->setContentsMargins(0, 0, 0, 0);
    _sectionsLayout->setSpacing(space::large);
    column->addWidget(_sections);
    // The page ends 32 px below its last tile, clear of the bottom bar; a
    // spacer takes no layout spacing, so it is the whole gap.
    column->addSpacing(space::huge);
    column->addStretch(1);
    scroll->setWidget(content);

    auto follow = [this](const auto &) { rebuild(); };
    // The role decides the tiles and the Reports card, and the user decides the header email, so
    // auth changes rebuild everything.
    _subscriptions.push_back(_container.listen(authProvider, follow));
    _subscriptions.push_back(_container.listen(shopSettingsProvider, [this](const auto &) { rebuildHeader(); }));
    // Only the tiles depend on delivery orders, through the open-deliveries badge.
    _subscriptions.push_back(_container.listen(deliveryOrdersProvider, [this](const auto &) { rebuildTiles(); }));
    _subscriptions.push_back(_container.listen(
        recordCountsProvider,
        [this](const state::AsyncValue<RecordCounts> &value) {
            // While reading, the old numbers stay; a failed read shows 0.
            if (value.hasError())
                showCounts(RecordCounts{});
            else if (value.isData())
                showCounts(value.value());
        },
        true));
    // Fills header and tiles, and invalidates the counts so the listener receives them.
    rebuild();
}

MoreScreen::~MoreScreen()
{
    _subscriptions.clear();
}

void MoreScreen::rebuild()
{
    rebuildHeader();
    rebuildTiles();
    readCounts();
}

void MoreScreen::readCounts()
{
    // Invalidating instead of reading: fresh counts arrive through the recordCountsProvider
    // listener.
    _container.invalidate(recordCountsProvider);
}

void MoreScreen::showCounts(const RecordCounts &counts)
{
    _counts = counts;
    // The values are in caption order; the loop runs over the labels, all of which the constructor
    // built from the same four-entry caption list.
    const qint64 values[] = {counts.customers, counts.orders, counts.services, counts.items};
    for (std::size_t i = 0; i < _countLabels.size(); ++i)
        _countLabels[i]->setText(QString::number(values[i]));
}

void MoreScreen::rebuildHeader()
{
    const AuthState auth = _container.read(authProvider);
    const auto settings = _container.read(shopSettingsProvider);
    // Without a settings value, the avatar shows "QV" and the name shows "Quorvane".
    std::optional<db::ShopSetting> row;
    if (settings.hasValue())
        row = settings.value();
    const QString name = row ? row->shopName : QString();
    // The initials are the first two characters upper-cased, so a shop name "sunrise" gives "SU";
    // an empty name leaves the avatar blank.
    _avatar->setText(row ? name.left(2).toUpper() : QStringLiteral("QV"));
    _shopName->setFullText(row ? name : QStringLiteral("Quorvane"));
    // The email falls back from the signed-in user's to the local user's, then to "N/A".
    QString email = auth.currentUser ? auth.currentUser->email : QString();
    if (email.isEmpty())
        email = auth.localUserEmail;
    _email->setFullText(email.isEmpty() ? QStringLiteral("N/A") : email);
}

void MoreScreen::rebuildTiles()
{
    const UserRole role = currentRole(_container);
    const bool admin = isAdministrator(role);
    // The query is matched as part of the word "reports": "rep" keeps the card, "sales" hides it;
    // non-administrators never see it.
    _reports->setVisible(admin && (_query.isEmpty() || QStringLiteral("reports").contains(_query)));

    const auto deliveries = _container.read(deliveryOrdersProvider);
    // Deliveries still loading or failed count as 0, which shows no badge.
    const int openDeliveries = deliveries.isData() && deliveries.hasValue() ? int(deliveries.value().size()) : 0;

    clearLayout(_sectionsLayout);
    QStringList order;
    std::vector<std::vector<NavEntry>> groups;
    // Entries failing the title search are skipped. Sections keep the order in which they first
    // appear: entries A (X), B (Y), C (X) give sections [X, Y] with tiles [A, C] and [B]. A
    // section whose entries are all filtered out is never built.
    for (const NavEntry &entry : navEntries(NavSurface::more, role)) {
        if (!_query.isEmpty() && !entry.title.toLower().contains(_query))
            continue;
        int at = int(order.indexOf(entry.section));
        if (at < 0) {
            order.push_back(entry.section);
            groups.emplace_back();
            at = int(order.size()) - 1;
        }
        groups[std::size_t(at)].push_back(entry);
    }
    for (int i = 0; i < order.size(); ++i) {
        auto *section = new QWidget(_sections);
        section->setObjectName(QStringLiteral("moreSection"));
        section->setProperty("sectionName", order[i]);
        auto *layout = new QVBoxLayout(section);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(space::compact);
        auto *heading = new QLabel(order[i].toUpper(), section);
        heading->setProperty("sectionHeading", true);
        heading->setFont(Fonts::sub(fontSize::small, QFont::Bold));
        layout->addWidget(heading);
        // Section grids use moreColumns, 140 px cells and 12 px spacing, unlike the count grid's
        // own rule.
        auto *grid = new TileGrid(moreColumns, [](int) { return 140; }, 12, section);
        grid->setObjectName(QStringLiteral("moreGrid"));
        for (const NavEntry &entry : groups[std::size_t(i)]) {
            // Only entries flagged for it get the open-deliveries count as a badge.
            auto *tile = menuTile(entry, entry.openDeliveriesBadge ? openDeliveries : 0, grid);
            const QString screen = entry.screen;
            connect(tile, &QPushButton::clicked, this, [this, screen] { pushScreen(this, screen, _container); });
            grid->addTile(tile);
        }
        layout->addWidget(grid);
        _sectionsLayout->addWidget(section);
    }
}

QStringList MoreScreen::tileTitles() const
{
    QStringList titles;
    // Walks the built sections in order; layout items that are not widgets, or sections without a
    // grid, are skipped.
    for (int i = 0; i < _sectionsLayout->count(); ++i) {
        QWidget *section = _sectionsLayout->itemAt(i)->widget();
        auto *grid = section ? section->findChild<TileGrid *>() : nullptr;
        if (!grid)
            continue;
        for (QWidget *tile : grid->tiles())
            titles << tile->property("tileTitle").toString();
    }
    return titles;
}

QStringList MoreScreen::sectionNames() const
{
    QStringList names;
    for (int i = 0; i < _sectionsLayout->count(); ++i) {
        // Only widget items count, so the names come out in display order.
        if (QWidget *w = _sectionsLayout->itemAt(i)->widget())
            names << w->property("sectionName").toString();
    }
    return names;
}

bool MoreScreen::reportsCardShown() const
{
    // isHidden reports the card's own flag, so the answer holds even while the page itself is not
    // on screen.
    return !_reports->isHidden();
}

} // namespace qv::ui
