/*
 * Shows a table of orders for a date range, with two drop-downs that filter it and a dialog for
 * each order. Each drop-down change calls Impl::follow, which subscribes to the report provider
 * for the new query; render then shows its first page through the AsyncBody. LazyList builds the
 * header, rows and totals entries only as they scroll into view, and readAhead/readPage append
 * later pages into rows. The generation counter drops page reads meant for an earlier table.
 * Totals are asked for only once the last page is read, and the totals row is added or rebuilt
 * when they arrive.
 */
#include "screens/reports/detailed_reports_screen.h"

#include "core/constants/enums.h"
#include "core/utils/date_utils.h"
#include "core/utils/money_utils.h"
#include "providers/detailed_report_provider.h"
#include "widgets/async_body.h"
#include "widgets/content_button.h"
#include "widgets/dialog_card.h"
#include "widgets/fonts.h"
#include "widgets/lazy_list.h"
#include "widgets/modal_overlay.h"
#include "widgets/page_scroll.h"
#include "widgets/spinner.h"
#include "widgets/style/palette.h"
#include "widgets/style/scales.h"
#include "widgets/style/theme.h"
#include "widgets/table_row.h"
#include "widgets/text_roles.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace qv::ui {

namespace {

// The sixteen columns: header text, width and whether the cell is an amount.
struct Column {
    const char *header;
    int width;
    // Amount columns are right-aligned, both in the header and in every row, through cell's right
    // flag.
    bool money = false;
};
// The order here is the cell order: buildRow addresses the columns by index (0 to 15), and
// buildTotals repeats the widths from "Total" on.
constexpr std::array<Column, 16> kColumns{{
    {"Order Date", 140},
    {"Release Date", 140},
    {"Order #", 100},
    {"Claim #", 100},
    {"Customer", 140},
    {"Type", 80},
    {"Weight", 80},
    {"Services", 160},
    {"Add-ons", 160},
    {"Status", 90},
    {"Total", 100, true},
    {"Paid", 100, true},
    {"Method(s)", 100},
    {"Latest Payment", 160},
    {"Pay Status", 110},
    {"Remaining Bal", 120, true},
}};
// The sum of the sixteen column widths: 1190 for the label columns plus 100+100+100+160+110+120.
constexpr int kTableWidth = 1880;
// 140+140+100+100+140+80+80+160+160+90 = 1190, so the totals label covers exactly the cells before
// "Total".
constexpr int kLabelSpan = 1190; // the first ten columns

// A text's colour: painted in the table's cells, selected by the reports
// style rules in the order dialog.
using Tone = CellTone;

// Gives the name the dialog's value labels carry as their "cellTone" property; text and onPrimary
// both become "normal".
QString toneName(Tone tone)
{
    switch (tone) {
    case Tone::hint:
        return QStringLiteral("hint");
    case Tone::green:
        return QStringLiteral("green");
    case Tone::orange:
        return QStringLiteral("orange");
    case Tone::redAccent:
        return QStringLiteral("redAccent");
    case Tone::text:
    case Tone::onPrimary:
        break;
    }
    return QStringLiteral("normal");
}

bool isCancelled(const db::Order &order) { return order.status == enumName(OrderStatus::cancelled); }

// Cancelled shows red, completed green, and any other status the hint colour.
Tone statusTone(const QString &status)
{
    if (status == enumName(OrderStatus::cancelled))
        return Tone::redAccent;
    if (status == enumName(OrderStatus::completed))
        return Tone::green;
    return Tone::hint;
}

// Any balance under 1, zero or negative, counts as settled: 0 gives green, 1 gives red.
Tone balanceTone(qint64 balance) { return balance < 1 ? Tone::green : Tone::redAccent; }

// Orange marks a partial payment, where something is paid and something is still owed; otherwise
// the colour follows the balance alone.
Tone payStatusTone(const db::Order &order)
{
    if (order.balance >= 1 && order.amountPaid >= 1)
        return Tone::orange;
    return balanceTone(order.balance);
}

// A missing date shows as "-" in the table, while the dialog shows "Pending".
QString orDash(const std::optional<QDateTime> &when)
{
    return when ? DateUtils::formatDateTime(*when) : QStringLiteral("-");
}

// A cell of the table: amounts on one line against the right edge, other
// texts on two lines at most.
TableCell cell(const QString &text, int width, bool bold = false, Tone tone = Tone::text, bool right = false)
{
    // Bold cells use the small size at bold weight; the others use the small text role.
    return {text, width, bold ? Fonts::sub(fontSize::small, QFont::Bold) : textFont(TextRole::small), tone, right};
}

// Shows the dialog until it closes (it then deletes itself).
QCoro::Task<> showDialog(DialogCard *card)
{
    // The dialog is awaited here, so the caller can start it and return at once.
    auto shown = card->exec();
    co_await std::move(shown);
}

QFrame *lineDivider(QWidget *parent)
{
    // A one-pixel rule whose look comes from the style rules, matched on its object name.
    auto *line = new QFrame(parent);
    line->setObjectName(QStringLiteral("detailedDialogDivider"));
    line->setFixedHeight(1);
    return line;
}

} // namespace

// Holds the filter, the subscriptions and the paged rows for one screen, and builds all of its
// widgets.
struct DetailedReportsScreen::Impl {
    Impl(DetailedReportsScreen *screen, state::ProviderContainer &holders, QDateTime from, QDateTime until)
        : self(screen)
        , container(holders)
        , start(std::move(from))
        , end(std::move(until))
    {
    }

    DetailedReportsScreen *self;
    state::ProviderContainer &container;
    QDateTime start;
    QDateTime end;
    // Chosen by the "View By" drop-down; it goes into the query together with start, end and
    // method.
    bool byPaymentDate = false;
    // Empty means every payment method; the "All" entry sets it so.
    std::optional<QString> method;
    QComboBox *viewBy = nullptr;
    QComboBox *methods = nullptr;
    AsyncBody *body = nullptr;
    // Subscription to the first page of the table for the current query; follow replaces it on
    // each filter change.
    state::Subscription subscription;
    // Open only after count(), and closed again by follow, so totals are never asked for a table
    // that has not been read to its end.
    state::Subscription totalsSubscription;
    // The table shown: its first page. Its rows, and those of the pages read
    // after it as the scroll nears their end, are built as they come into
    // view; the totals row once every row is read and the totals are counted.
    // They are counted only then: over years of orders the count takes longer
    // than a page, and would hold up the page of the next filter.
    DetailedReportTableRef shown;
    // Whether count() has already subscribed to the totals for the current query; it stops a
    // second subscription.
    bool counting = false;
    std::optional<db::DetailedReportTotals> totals;
    // The first page's rows followed by every page read after it; the list's row entries index
    // into it.
    std::vector<DetailedReportRow> rows;
    // Cursor for the page after the last one read; empty once every row is read.
    std::optional<db::DetailedReportCursor> next;
    // The list lives inside the body's content and can be destroyed while this object lives; the
    // guarded pointer then reads as null, and page reads and totals skip growing it.
    QPointer<LazyList> list;
    // True while a page read is in progress, so a scroll does not start a second read for the same
    // cursor.
    bool reading = false;
    // Bumped with every table shown: a page read for an earlier one is dropped.
    quint64 generation = 0;

    // The provider key: the same four values give the same provider, which is why the totals are
    // read back with query() too.
    DetailedReportQuery query() const { return {start, end, byPaymentDate, method}; }

    void follow()
    {
        // Totals, the counting flag and the totals subscription belong to the old filter, so all
        // three are cleared before the new query is followed.
        totals.reset();
        counting = false;
        totalsSubscription.close();
        // A page read for the table of the filter before is not added to it.
        ++generation;
        // Every change of the first page's value comes back through render.
        subscription = container.listen(
            detailedReportProvider(query()), [this](const state::AsyncValue<DetailedReportTableRef> &) { render(); },
            true);
    }

    // Asks for the totals once the last page is read.
    void count()
    {
        // Each query is counted once, whether the last page arrived with the first table or
        // through readPage.
        if (counting)
            return;
        counting = true;
        totalsSubscription = container.listen(
            detailedReportTotalsProvider(query()),
            [this](const state::AsyncValue<db::DetailedReportTotals> &) { totalsChanged(); }, false);
    }

    void totalsChanged()
    {
        // Runs on every change of the totals value; loading and error states leave the table as it
        // is.
        const auto counted = container.read(detailedReportTotalsProvider(query()));
        if (!counted.hasValue())
            return;
        // A totals row built with other figures is built again, with the table.
        const bool totalsBuilt = list && list->builtCount() > 1 + int(rows.size());
        if (!list || totalsBuilt) {
            render();
            return;
        }
        totals = counted.value();
        // With no totals row yet, growing the list by one entry adds the row without rebuilding
        // the rows already built.
        list->grow(entryCount());
    }

    void render()
    {
        // The first page of the table for the current filter.
        auto value = container.read(detailedReportProvider(query()));
        // A table that fits on one page and has rows needs its totals now. An empty table never
        // counts, since it shows the empty message and no totals row.
        const bool onePage = value.hasValue() && !value.value()->next && !value.value()->rows.empty();
        if (onePage)
            count();
        // Totals are read only after count() has subscribed; before that they count as loading.
        const auto counted = counting ? container.read(detailedReportTotalsProvider(query()))
                                      : state::AsyncValue<db::DetailedReportTotals>::loading();
        totals = counted.hasValue() ? std::optional(counted.value()) : std::nullopt;
        // A table that ends on its first page shows once it is counted too,
        // so its totals row comes with it.
        if (onePage && !totals && !counted.hasError())
            value = state::AsyncValue<DetailedReportTableRef>::loading();
        // The table shown stays while another filter's first page loads.
        if (value.isLoading() && !value.hasValue()
            && (body->shown() == AsyncBody::Shown::content || body->shown() == AsyncBody::Shown::empty))
            return;
        // A new table replaces the rows and the cursor, and drops any page read started for the
        // old one. The same table redrawn keeps every page read so far.
        if (value.hasValue() && value.value() != shown) {
            shown = value.value();
            rows = shown->rows;
            next = shown->next;
            reading = false;
            ++generation;
        }
        body->show(value, AsyncBody::Parts<DetailedReportTableRef>{
                              // A failed load shows the progress indicator until a later load succeeds.
                              .error = [this](const QString &) { return centredOnPage(new Spinner, body); },
                              .isEmpty = [](const DetailedReportTableRef &t) { return t->rows.empty(); },
                              .empty = [this] { return buildEmpty(); },
                              .content = [this](const DetailedReportTableRef &) { return buildTable(); },
                          });
    }

    // The header, the rows read and, once every row is read and counted, the totals.
    int entryCount() const { return 1 + int(rows.size()) + (!next && totals ? 1 : 0); }

    // Reads the next page when the list has built nearly every row read.
    void readAhead()
    {
        // Reads only when another page exists, no read is running, the list exists, and fewer than
        // half a page of entries are left unbuilt.
        if (!next || reading || !list || list->builtCount() + db::kDetailedReportPageRows / 2 < list->count())
            return;
        reading = true;
        readPage(QPointer<DetailedReportsScreen>(self), generation, shown->request, *next);
    }

    // The request and cursor are taken by value, so the coroutine keeps its own copies while it
    // waits.
    QCoro::Task<> readPage(QPointer<DetailedReportsScreen> guard, quint64 readFor, db::DetailedReportRequest request,
                           db::DetailedReportCursor after)
    {
        std::optional<DetailedReportPage> page;
        try {
            auto read = detailedReportPage(container, std::move(request), after);
            // A read that throws leaves page empty; reading is still cleared below so a later
            // scroll can retry.
            page = co_await read;
        } catch (const std::exception &) {
            // Left for the next scroll to try again.
        }
        // The screen may have closed, or another table may be shown since the read began; in both
        // cases the page is dropped, and nothing of this object is touched before the check.
        if (!guard || readFor != generation)
            co_return;
        reading = false;
        if (!page)
            co_return;
        for (DetailedReportRow &row : page->rows)
            rows.push_back(std::move(row));
        next = page->next;
        // The last page has been read, so the totals are asked for. If they are already known, the
        // totals row comes with this growth.
        if (!next) {
            count();
            const auto counted = container.read(detailedReportTotalsProvider(query()));
            if (counted.hasValue())
                totals = counted.value();
        }
        if (list) {
            list->grow(entryCount());
            // The list may still be near its end after growing, so the next page may be due at
            // once.
            readAhead();
        }
    }

    QWidget *buildEmpty()
    {
        auto *empty = new QWidget(body);
        empty->setObjectName(QStringLiteral("detailedEmpty"));
        auto *column = new QVBoxLayout(empty);
        column->setSpacing(space::medium);
        column->addWidget(iconLabel(QStringLiteral("table_rows"), themeColors(isDark()).hint, iconSize::empty, empty), 0,
                          Qt::AlignHCenter);
        auto *text = textLabel(QStringLiteral("No orders or payments found for this filter"), TextRole::body,
                               TextTone::hint, empty);
        text->setObjectName(QStringLiteral("detailedEmptyText"));
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        column->addWidget(text);
        return centredOnPage(empty, body);
    }

    // A window colour with lightness under 128 is taken as a dark theme, which picks the icon's
    // hint colour.
    bool isDark() const { return self->palette().color(QPalette::Window).lightness() < 128; }


    QWidget *buildTable()
    {
        auto *page = new QWidget(body);
        page->setObjectName(QStringLiteral("detailedTablePage"));
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto *hint = textLabel(QStringLiteral("Tap an order to view details & payment history"), TextRole::small,
                               TextTone::hint, page);
        hint->setObjectName(QStringLiteral("detailedHint"));
        hint->setContentsMargins(space::regular, space::small, space::regular, space::small);
        column->addWidget(hint);

        ListLook look;
        // The table's width plus the small margin on each side, so no column is squeezed.
        look.maxWidth = kTableWidth + 2 * space::small;
        look.margins = QMargins(space::small, 0, space::small, space::regular);
        look.spacing = 0;
        list = new LazyList(
            entryCount(),
            [this](int index, QWidget *parent) -> QWidget * {
                if (index == 0)
                    return buildHeader(parent);
                if (index > int(rows.size()))
                    return buildTotals(parent);
                return buildRow(index - 1, parent);
            },
            look, page);
        list->setObjectName(QStringLiteral("detailedTable"));
        // Wider than most windows: the table scrolls sideways too.
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // The column is kept at full table width; a narrower window then scrolls sideways instead
        // of shrinking the cells.
        list->column()->setMinimumWidth(look.maxWidth);
        // The list builds rows as the scroll nears their end; the next page
        // is read before it runs out of them.
        QObject::connect(list->verticalScrollBar(), &QScrollBar::rangeChanged, list, [this] { readAhead(); });
        QObject::connect(list->verticalScrollBar(), &QScrollBar::valueChanged, list, [this] { readAhead(); });
        column->addWidget(list, 1);
        return page;
    }

    QWidget *buildHeader(QWidget *parent)
    {
        std::vector<TableCell> cells;
        for (const Column &c : kColumns)
            cells.push_back(cell(QString::fromLatin1(c.header), c.width, true, Tone::onPrimary, c.money));
        auto *row = new TableRowFrame(std::move(cells), 0, parent);
        row->setObjectName(QStringLiteral("detailedHeader"));
        return row;
    }

    QWidget *buildRow(int index, QWidget *parent)
    {
        // Index counts rows only, without the header; the factory has already subtracted one.
        const DetailedReportRow &r = rows.at(std::size_t(index));
        const db::Order &o = r.order;
        const bool cancelled = isCancelled(o);
        std::vector<TableCell> cells;
        cells.reserve(kColumns.size());
        const auto add = [&](int col, const QString &text, bool bold = false, Tone tone = Tone::text) {
            const Column &c = kColumns[std::size_t(col)];
            cells.push_back(cell(text, c.width, bold, tone, c.money));
        };
        add(0, DateUtils::formatDateTime(o.createdAt));
        add(1, orDash(o.releaseDate));
        add(2, o.orderNumber, true);
        add(3, o.claimNumber);
        // A cancelled order shows its customer dimmed; "Unknown" stands in when the row has no
        // customer name.
        add(4, r.customerName.value_or(QStringLiteral("Unknown")), false, cancelled ? Tone::hint : Tone::text);
        add(5, o.orderType.toUpper());
        add(6, r.weightText());
        add(7, r.servicesText());
        add(8, r.addOnsText());
        add(9, o.status.toUpper(), false, statusTone(o.status));
        add(10, MoneyUtils::format(o.totalAmount));
        add(11, MoneyUtils::format(o.amountPaid));
        add(12, r.methodsText());
        add(13, r.latestPaymentText());
        add(14, o.paymentStatus.toUpper(), false, payStatusTone(o));
        // The remaining balance is bold and coloured by balanceTone, as in the totals row.
        add(15, MoneyUtils::format(o.balance), true, balanceTone(o.balance));
        // One painted widget per order, room for two lines in every cell (so
        // a long date is never cut to one): a screenful of rows is built and
        // styled within a frame's time.
        auto *row = new TableRowButton(std::move(cells), 2, parent);
        row->setObjectName(QStringLiteral("detailedRow"));
        row->setProperty("orderId", o.id);
        // Cancelled rows get their own band whatever their position; the others alternate odd and
        // even by row index.
        row->setProperty("band", cancelled ? QStringLiteral("cancelled")
                                           : (index % 2 == 1 ? QStringLiteral("odd") : QStringLiteral("even")));
        row->setCursor(Qt::PointingHandCursor);
        // The index is captured, and openDetails reads that entry of rows when clicked.
        QObject::connect(row, &QPushButton::clicked, self, [this, index] { openDetails(index); });
        return row;
    }

    QWidget *buildTotals(QWidget *parent)
    {
        const db::DetailedReportTotals &t = *totals;
        // The count label fills the first ten columns; the widths after it repeat those of the
        // amount and payment columns, with empty cells where no total is shown.
        std::vector<TableCell> cells{cell(QStringLiteral("TOTALS (%1)").arg(t.count), kLabelSpan, true),
                                     cell(MoneyUtils::format(t.totalAmount), 100, true, Tone::text, true),
                                     cell(MoneyUtils::format(t.amountPaid), 100, true, Tone::text, true)};
        for (const int width : {100, 160, 110})
            cells.push_back(cell(QString(), width, true));
        cells.push_back(cell(MoneyUtils::format(t.balance), 120, true, balanceTone(t.balance), true));
        auto *row = new TableRowFrame(std::move(cells), 0, parent);
        row->setObjectName(QStringLiteral("detailedTotals"));
        return row;
    }

    void openDetails(int index)
    {
        // Every line of the dialog comes from the row already read; nothing more is fetched.
        const DetailedReportRow &r = rows.at(std::size_t(index));
        const db::Order &o = r.order;
        DialogLook look;
        look.minimumWidth = 320;
        look.maximumWidth = 460;
        look.standardStyle = false;
        auto *card = new DialogCard(QStringLiteral("detailedOrderDialog"), look);
        useScreenStyle(card, ScreenStyle::reports);

        auto *head = new QHBoxLayout;
        head->setSpacing(space::small);
        auto *title = textLabel(QStringLiteral("Order ") + o.orderNumber, TextRole::title, card);
        title->setObjectName(QStringLiteral("detailedDialogTitle"));
        head->addWidget(title, 1);
        auto *badge = textLabel(o.status.toUpper(), TextRole::small, card);
        badge->setObjectName(QStringLiteral("detailedStatusBadge"));
        // The style rules select on three values: completed, cancelled, or other for any other
        // status.
        badge->setProperty("status", o.status == enumName(OrderStatus::completed) ? QStringLiteral("completed")
                                     : isCancelled(o)                             ? QStringLiteral("cancelled")
                                                                                  : QStringLiteral("other"));
        head->addWidget(badge, 0, Qt::AlignVCenter);
        card->column()->addLayout(head);

        auto *content = new QWidget;
        content->setObjectName(QStringLiteral("detailedDialogContent"));
        auto *lines = new QVBoxLayout(content);
        lines->setContentsMargins(0, 0, space::small, 0);
        lines->setSpacing(space::small);
        // A hint-coloured label on the left, the value on the right; the value's colour comes from
        // the style rules through its cellTone property.
        const auto line = [&](const QString &label, const QString &value, bool bold = false,
                              Tone tone = Tone::text) {
            auto *row = new QHBoxLayout;
            row->addWidget(textLabel(label, TextRole::body, TextTone::hint, content));
            row->addStretch(1);
            auto *shown = textLabel(value, bold ? TextRole::bodyStrong : TextRole::body, content);
            shown->setObjectName(QStringLiteral("detailedDialogValue"));
            shown->setProperty("cellTone", toneName(tone));
            shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            row->addWidget(shown);
            lines->addLayout(row);
        };
        const auto heading = [&](const QString &text) {
            lines->addWidget(textLabel(text, TextRole::label, content));
        };

        line(QStringLiteral("Claim #"), o.claimNumber);
        line(QStringLiteral("Customer"), r.customerName.value_or(QStringLiteral("Unknown")));
        line(QStringLiteral("Order Date"), DateUtils::formatDateTime(o.createdAt));
        line(QStringLiteral("Release Date"),
             o.releaseDate ? DateUtils::formatDateTime(*o.releaseDate) : QStringLiteral("Pending"));
        line(QStringLiteral("Type"), o.orderType.toUpper());
        // A row with weight 0 or less shows no weight line.
        if (r.weight > 0)
            line(QStringLiteral("Total Weight"), r.weightText());

        lines->addWidget(lineDivider(content));
        heading(QStringLiteral("Services"));
        if (r.services.empty())
            lines->addWidget(textLabel(QStringLiteral("None"), TextRole::body, TextTone::hint, content));
        for (const db::OrderService &s : r.services) {
            // Only quantities of 2 or more get a count, e.g. quantity 3 of "Wash" shows as "Wash
            // (x3)". Add-ons below always show their count.
            const QString name = s.quantity >= 2
                                     ? s.serviceName + QStringLiteral(" (x") + QString::number(s.quantity) + QLatin1Char(')')
                                     : s.serviceName;
            line(name, MoneyUtils::format(s.subtotal));
        }
        if (!r.addOns.empty()) {
            heading(QStringLiteral("Add-ons"));
            for (const db::OrderAddOn &a : r.addOns)
                line(a.productName + QStringLiteral(" (x") + QString::number(a.quantity) + QLatin1Char(')'),
                     MoneyUtils::format(a.totalPrice));
        }

        lines->addWidget(lineDivider(content));
        heading(QStringLiteral("Payment History"));
        // A copy is sorted so the row's own list keeps its order. Payments are listed oldest
        // first, and payments with the same date stay in their given order.
        std::vector<db::Payment> payments = r.payments;
        std::stable_sort(payments.begin(), payments.end(),
                         [](const db::Payment &a, const db::Payment &b) { return a.paymentDate < b.paymentDate; });
        if (payments.empty())
            lines->addWidget(textLabel(QStringLiteral("No payments recorded yet"), TextRole::body, TextTone::hint, content));
        for (const db::Payment &p : payments) {
            auto *row = new QHBoxLayout;
            auto *date = textLabel(DateUtils::formatDateTime(p.paymentDate), TextRole::small, content);
            date->setObjectName(QStringLiteral("detailedPaymentDate"));
            row->addWidget(date);
            row->addStretch(1);
            row->addWidget(textLabel(p.method.toUpper(), TextRole::small, TextTone::hint, content));
            row->addStretch(1);
            auto *amount = textLabel(MoneyUtils::format(p.amount), TextRole::bodyStrong, content);
            amount->setObjectName(QStringLiteral("detailedPaymentAmount"));
            row->addWidget(amount);
            lines->addLayout(row);
        }

        lines->addWidget(lineDivider(content));
        line(QStringLiteral("Total Amount"), MoneyUtils::format(o.totalAmount), true);
        line(QStringLiteral("Amount Paid"), MoneyUtils::format(o.amountPaid), false, Tone::green);
        line(QStringLiteral("Remaining Balance"), MoneyUtils::format(o.balance), true, balanceTone(o.balance));
        // An open balance shows orange here, while Remaining Balance above shows it red.
        line(QStringLiteral("Payment Status"), o.paymentStatus.toUpper(), false,
             o.balance < 1 ? Tone::green : Tone::orange);

        QScrollArea *scroll = pageScroll(content);
        scroll->setObjectName(QStringLiteral("detailedDialogScroll"));
        // The window height less 220, but at least 200: a 700-high window allows 480, and a
        // 350-high one still gets 200.
        scroll->setMaximumHeight(std::max(200, self->window()->height() - 220));
        // Short content gets its full height, capped at the maximum, so the scroll area does not
        // collapse to a sliver.
        scroll->setMinimumHeight(std::min(content->sizeHint().height(), scroll->maximumHeight()));
        card->column()->addWidget(scroll, 1);
        card->dismissOn(card->addAction(QStringLiteral("Close"), QStringLiteral("detailedDialogClose"),
                                        DialogAction::cancel));
        card->open(self);
        // The returned task is not kept; the dialog runs on its own until it is closed.
        showDialog(card);
    }
};

DetailedReportsScreen::DetailedReportsScreen(state::ProviderContainer &container, QDateTime start, QDateTime end,
                                             QWidget *parent)
    : QWidget(parent)
    , _impl(new Impl(this, container, std::move(start), std::move(end)))
{
    setObjectName(QStringLiteral("detailedReportsScreen"));
    // Inside the report screen its rules come from there: a sheet set again
    // here would have every cell matched against both.
    if (!parent)
        useScreenStyle(this, ScreenStyle::reports);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("detailedFilterBar"));
    auto *filters = new QHBoxLayout(bar);
    filters->setContentsMargins(space::regular, space::medium, space::regular, space::medium);
    filters->setSpacing(space::medium);
    // Puts a small hint label above a new combo box in the filter bar, and returns the combo.
    const auto dropDown = [&](const QString &label, const QString &name) {
        auto *box = new QVBoxLayout;
        box->setSpacing(space::tiny);
        box->addWidget(textLabel(label, TextRole::small, TextTone::hint, bar));
        auto *combo = new QComboBox(bar);
        combo->setObjectName(name);
        box->addWidget(combo);
        filters->addLayout(box, 1);
        return combo;
    };
    _impl->viewBy = dropDown(QStringLiteral("View By"), QStringLiteral("detailedViewBy"));
    _impl->viewBy->addItem(QStringLiteral("Order Date"), QStringLiteral("order_date"));
    _impl->viewBy->addItem(QStringLiteral("Payment Date"), QStringLiteral("payment_date"));
    _impl->methods = dropDown(QStringLiteral("Method"), QStringLiteral("detailedMethod"));
    // Empty data stands for all methods and becomes an empty method filter below.
    _impl->methods->addItem(QStringLiteral("All"), QString());
    for (const PaymentMethod m : {PaymentMethod::cash, PaymentMethod::gcash, PaymentMethod::maya})
        _impl->methods->addItem(enumLabel(m), enumName(m));
    layout->addWidget(bar);

    _impl->body = new AsyncBody(this);
    layout->addWidget(_impl->body, 1);

    // The connections are made after the items are added, so filling the combos triggers no
    // follow; the one call at the end loads the first table.
    connect(_impl->viewBy, &QComboBox::currentIndexChanged, this, [this] {
        _impl->byPaymentDate = _impl->viewBy->currentData().toString() == QLatin1String("payment_date");
        _impl->follow();
    });
    connect(_impl->methods, &QComboBox::currentIndexChanged, this, [this] {
        const QString chosen = _impl->methods->currentData().toString();
        // An empty choice clears the method filter; any other choice sets the method to filter by.
        _impl->method = chosen.isEmpty() ? std::nullopt : std::optional<QString>(chosen);
        _impl->follow();
    });
    _impl->follow();
}

DetailedReportsScreen::~DetailedReportsScreen()
{
    // Closed before Impl is deleted, so no later table change calls render on a deleted object.
    _impl->subscription.close();
    delete _impl;
}

} // namespace qv::ui
