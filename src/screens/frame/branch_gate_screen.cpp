/*
 * Shows the branch picker: one card per branch with its sales and order counts, in one or two
 * columns by width. rebuild empties the scroll body and refills it from branchListProvider and
 * branchStatsProvider, choosing in turn an error line, a spinner, the empty notice or the grid;
 * changes of either provider and a change of column count call it. A click on a card sets the
 * active branch through chooseBranch and closes the page when it was pushed on top. _grid and
 * _gridHolder point into the current body only while the grid is shown.
 */
#include "screens/frame/branch_gate_screen.h"

#include "widgets/style/frame_style.h"
#include "core/utils/money_utils.h"
#include "providers/auth_provider.h"
#include "providers/branch_provider.h"
#include "providers/branch_stats_provider.h"
#include "widgets/tile_grid.h"
#include "widgets/content_button.h"
#include "widgets/elided_label.h"
#include "widgets/app_bar.h"
#include "widgets/fonts.h"
#include "widgets/navigator.h"
#include "widgets/spinner.h"
#include "widgets/common_widgets.h"
#include "widgets/style/scales.h"
#include "widgets/style/theme.h"
#include "widgets/text_roles.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv::ui {

namespace {

// A small figure tile: icon and number centred on one row, label below. accent picks the icon
// colour and is set as the statChip property; the object name is "chip" plus the label, e.g.
// "chipActive".
QFrame *statChip(const QString &icon, const QString &label, const QString &value, const char *accent, QWidget *parent)
{
    auto *chip = new QFrame(parent);
    chip->setProperty("statChip", accent);
    chip->setObjectName(QStringLiteral("chip") + label);
    auto *column = new QVBoxLayout(chip);
    column->setContentsMargins(space::small, space::small, space::small, space::small);
    column->setSpacing(space::hairline);
    auto *row = new QHBoxLayout;
    row->setSpacing(space::xsmall);
    row->addStretch(1);
    row->addWidget(iconLabel(icon, frame::accent(QLatin1String(accent)), iconSize::small, chip));
    auto *number = new QLabel(value, chip);
    number->setObjectName(QStringLiteral("chipValue"));
    number->setFont(textFont(TextRole::heading));
    row->addWidget(number);
    row->addStretch(1);
    column->addLayout(row);
    auto *caption = new QLabel(label, chip);
    caption->setAlignment(Qt::AlignCenter);
    caption->setFont(textFont(TextRole::small));
    column->addWidget(caption);
    return chip;
}

QPushButton *branchCard(const db::Branch &branch, const BranchStat *stat, QWidget *parent)
{
    auto *card = new ContentButton(parent);
    card->setProperty("branchCard", true);
    // cardNames reads this property back, so it lists the full branch names, not what the elided
    // label shows.
    card->setProperty("branchName", branch.name);
    card->setObjectName(QStringLiteral("branchCard"));
    card->setAccessibleName(branch.name);
    card->setCursor(Qt::PointingHandCursor);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(space::large, space::regular, space::large, space::regular);
    column->setSpacing(space::medium);

    auto *top = new QHBoxLayout;
    top->setSpacing(space::medium);
    top->addWidget(iconLabel(QStringLiteral("store"), QColor::fromRgba(colors::seed), iconSize::xlarge, card), 0, Qt::AlignTop);
    auto *names = new QVBoxLayout;
    names->setSpacing(space::hairline);
    auto *name = new ElidedLabel(branch.name, card);
    name->setObjectName(QStringLiteral("branchName"));
    name->setFont(textFont(TextRole::heading));
    names->addWidget(name);
    // A branch without an address, or with an empty one, gets no second line.
    const QString address = branch.address.value_or(QString());
    if (!address.isEmpty()) {
        auto *line = new ElidedLabel(address, card);
        line->setObjectName(QStringLiteral("branchAddress"));
        line->setProperty("hintText", true);
        line->setFont(Fonts::sub(fontSize::caption));
        names->addWidget(line);
    }
    names->addStretch(1);
    top->addLayout(names, 1);
    // The sales box appears only when figures for this branch were found; its amount is the
    // revenue formatted as money.
    if (stat) {
        auto *sales = new QFrame(card);
        sales->setObjectName(QStringLiteral("salesBox"));
        auto *salesColumn = new QVBoxLayout(sales);
        salesColumn->setContentsMargins(space::medium, space::xsmall, space::medium, space::xsmall);
        salesColumn->setSpacing(0);
        auto *caption = new QLabel(QStringLiteral("Sales"), sales);
        caption->setFont(Fonts::sub(fontSize::micro));
        caption->setAlignment(Qt::AlignRight);
        auto *amount = new QLabel(MoneyUtils::format(stat->revenue), sales);
        amount->setObjectName(QStringLiteral("salesAmount"));
        amount->setFont(Fonts::head(fontSize::subtitle, QFont::Bold));
        amount->setAlignment(Qt::AlignRight);
        salesColumn->addWidget(caption);
        salesColumn->addWidget(amount);
        top->addWidget(sales, 0, Qt::AlignTop);
    }
    column->addLayout(top);
    column->addStretch(1);

    auto *chips = new QHBoxLayout;
    chips->setSpacing(space::small);
    // Reads one count through a pointer to member; without figures each chip shows "0", e.g.
    // value(&BranchStat::activeOrders) is "0" for a branch missing from the stats.
    const auto value = [stat](int BranchStat::*field) { return QString::number(stat ? stat->*field : 0); };
    chips->addWidget(statChip(QStringLiteral("receipt_long"), QStringLiteral("Total"), value(&BranchStat::totalOrders),
                              "brand", card),
                     1);
    chips->addWidget(statChip(QStringLiteral("sync"), QStringLiteral("Active"), value(&BranchStat::activeOrders),
                              "orange", card),
                     1);
    chips->addWidget(statChip(QStringLiteral("check_circle_outline"), QStringLiteral("Done"),
                              value(&BranchStat::doneOrders), "teal", card),
                     1);
    column->addLayout(chips);
    return card;
}

} // namespace

BranchGateScreen::BranchGateScreen(state::ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , _container(container)
{
    setObjectName(QStringLiteral("branchGateScreen"));
    useScreenStyle(this, ScreenStyle::frameScreens);
    setAutoFillBackground(true);
    const auto [root, bar] = barredPage(this, QStringLiteral("Select Branch"), false);
    QToolButton *signOut = bar->addAction(QStringLiteral("logout"), QStringLiteral("Sign out"), [this] {
        // No wait: the root view follows the sign-in state.
        _container.notifier(authProvider)->logout();
    });
    signOut->setObjectName(QStringLiteral("gateSignOut"));
    signOut->setIcon(materialIcon(QStringLiteral("logout"), QColor::fromRgba(colors::redAccent), iconSize::regular));

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    root->addWidget(scroll, 1);
    _body = new QWidget(scroll);
    _bodyLayout = new QVBoxLayout(_body);
    _bodyLayout->setContentsMargins(space::xlarge, space::xlarge, space::xlarge, space::xlarge);
    scroll->setWidget(_body);

    // Any change of either provider rebuilds the whole body; the call below builds the first one.
    auto follow = [this](const auto &) { rebuild(); };
    _subscriptions.push_back(_container.listen(branchListProvider, follow));
    _subscriptions.push_back(_container.listen(branchStatsProvider, follow));
    rebuild();
}

BranchGateScreen::~BranchGateScreen()
{
    _subscriptions.clear();
}

void BranchGateScreen::rebuild()
{
    // The pointers are cleared so cardNames and resizeEvent see no grid unless this run builds
    // one: the error, loading and empty states return early.
    clearLayout(_bodyLayout);
    _grid = nullptr;
    _gridHolder = nullptr;

    const auto branches = _container.read(branchListProvider);
    const auto stats = _container.read(branchStatsProvider);
    // A branch list error wins over everything else; stats play no part until the branches are
    // known.
    if (branches.hasError()) {
        auto *error = new QLabel(QStringLiteral("Error loading branches: ") + branches.errorMessage(), _body);
        error->setObjectName(QStringLiteral("gateError"));
        error->setAlignment(Qt::AlignCenter);
        error->setWordWrap(true);
        _bodyLayout->addWidget(error, 1);
        return;
    }
    // No value and no error means still loading, so a centred spinner.
    if (!branches.hasValue()) {
        _bodyLayout->addWidget(new Spinner(_body), 1, Qt::AlignCenter);
        return;
    }
    const std::vector<db::Branch> &list = branches.value();
    // An empty list shows a notice pointing to branch management instead of a grid.
    if (list.empty()) {
        auto *empty = new QWidget(_body);
        empty->setObjectName(QStringLiteral("noBranches"));
        auto *column = new QVBoxLayout(empty);
        column->setSpacing(space::medium);
        column->addStretch(1);
        column->addWidget(iconLabel(QStringLiteral("storefront"), QColor::fromRgba(colors::grey), iconSize::hero, empty), 0,
                          Qt::AlignHCenter);
        auto *title = new QLabel(QStringLiteral("No Branches Found"), empty);
        title->setObjectName(QStringLiteral("noBranchesTitle"));
        title->setAlignment(Qt::AlignCenter);
        title->setFont(Fonts::head(fontSize::headingLarge, QFont::Bold));
        column->addWidget(title);
        auto *text = new QLabel(QStringLiteral("Please create a branch in the Branch Management screen first."), empty);
        text->setProperty("hintText", true);
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        text->setFont(textFont(TextRole::body));
        column->addWidget(text);
        column->addStretch(1);
        _bodyLayout->addWidget(empty, 1);
        return;
    }

    // Figures only once known; until then (or after a failure) none.
    const std::vector<BranchStat> *figures = stats.isData() && stats.hasValue() ? &stats.value() : nullptr;
    _gridHolder = new QWidget(_body);
    auto *centre = new QHBoxLayout(_gridHolder);
    centre->setContentsMargins(0, 0, 0, 0);
    // Both callbacks read the width when they are called. In two columns the second gives
    // cellWidth divided by 2.2, truncated, e.g. 440 gives 200; in one column it is a fixed 168.
    // The third argument is 20 or 16.
    _grid = new TileGrid([this](int) { return columnCount(); },
                         [this](int cellWidth) { return columnCount() == 2 ? int(cellWidth / 2.2) : 168; },
                         columnCount() == 2 ? 20 : 16, _gridHolder);
    _grid->setObjectName(QStringLiteral("branchGrid"));
    // resizeEvent reads this cap back to tell how many columns the grid was built with, so the two
    // values must stay distinct.
    _grid->setMaximumWidth(columnCount() == 2 ? 1200 : 600);
    for (const db::Branch &branch : list) {
        const BranchStat *stat = nullptr;
        if (figures) {
            // No break: if several stats share the branch id, the last one is used; a branch with
            // none gets null.
            for (const BranchStat &s : *figures) {
                if (s.branchId == branch.id)
                    stat = &s;
            }
        }
        auto *card = branchCard(branch, stat, _grid);
        const QString id = branch.id;
        // The id is copied into the lambda because the branch list is local to this run and is
        // gone when the card is clicked.
        connect(card, &QPushButton::clicked, this, [this, id] { chooseBranch(id); });
        _grid->addTile(card);
    }
    centre->addWidget(_grid, 1);
    _bodyLayout->addWidget(_gridHolder);
    _bodyLayout->addStretch(1);
}

int BranchGateScreen::columnCount() const
{
    // Strictly wider than gridAbove: a width of 801 gives two columns, 800 gives one.
    return width() > gridAbove ? 2 : 1;
}

void BranchGateScreen::resizeEvent(QResizeEvent *event)
{
    // Columns before the resize: 2 when the grid's cap is 1200, 1 otherwise, 0 with no grid.
    // Growing from 790 to 820 wide turns 1 into 2 and rebuilds; without a grid no resize rebuilds.
    const int before = _grid ? (_grid->maximumWidth() == 1200 ? 2 : 1) : 0;
    QWidget::resizeEvent(event);
    if (_grid && before != columnCount())
        rebuild();
}

QStringList BranchGateScreen::cardNames() const
{
    QStringList names;
    if (_grid) {
        // Names come from each tile's branchName property, in the order tiles() gives them.
        for (QWidget *card : _grid->tiles())
            names << card->property("branchName").toString();
    }
    return names;
}

void BranchGateScreen::chooseBranch(const QString &branchId)
{
    // The active branch is set first, whether or not the page then closes.
    _container.notifier(activeBranchProvider)->setActiveBranch(branchId);
    // Pushed as a page: back to where it was opened from. As the root
    // view's choice, the root view moves on by itself.
    Navigator *navigator = Navigator::of(this);
    // Pops only when a navigator exists, this screen is not its home and it is on top; otherwise
    // the screen stays.
    if (navigator && navigator->home() != this && navigator->top() == this)
        navigator->pop();
}

} // namespace qv::ui
