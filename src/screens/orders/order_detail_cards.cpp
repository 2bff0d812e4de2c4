/*
 * Builds the blocks of the order detail screen: a completed banner, the customer card, a status
 * timeline, the header card with the money rows, and sections for items, services, add-ons,
 * payments and the customer's other open orders. Each build function returns a new widget without
 * a parent, for the caller to place. The services, add-ons, payment and other-orders builders
 * return nullptr when their data is loading, failed or empty, so the caller must handle null. The
 * items builder instead shows an error, a spinner or an empty text. The `final` flag reaches
 * finalised, which strikes labels through on finished orders. The shared helpers card, section,
 * infoRow, lineRow, rowsCard, WrapRow and TapFrame give every block the same frames, spacing and
 * style-sheet names.
 */
#include "screens/orders/order_detail_cards.h"

#include "core/constants/codes.h"
#include "widgets/style/order_detail_style.h"
#include "core/constants/enums.h"
#include "core/orders/order_rules.h"
#include "core/utils/money_utils.h"
#include "widgets/style/palette.h"
#include "widgets/fonts.h"
#include "widgets/spinner.h"
#include "widgets/style/scales.h"
#include "widgets/text_roles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qv::ui {

namespace {

// The locale is built once and fixed to US English, so month names and AM/PM do not follow the
// system locale. The time is converted to local time first. The format gives a three-letter month,
// a two-digit day and a 12-hour clock.
QString dateText(const QDateTime &when)
{
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.toString(when.toLocalTime(), QStringLiteral("MMM dd, yyyy hh:mm AP"));
}

// A label in a colour computed at run time (status colours).
QLabel *coloured(const QString &value, qreal size, QFont::Weight weight, const QColor &color)
{
    // The label has no parent; adding it to a layout reparents it. Its colour is set through the
    // WindowText role of its own palette.
    auto *label = new QLabel(value);
    label->setFont(Fonts::sub(size, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// Struck through in the hint colour on final orders.
QLabel *finalised(QLabel *label, bool final)
{
    // Labels on orders that are not final come back untouched. The label is always returned, so
    // calls can be nested inline.
    if (final) {
        QFont font = label->font();
        font.setStrikeOut(true);
        label->setFont(font);
        setTextTone(label, TextTone::hint);
    }
    return label;
}

// Two widgets on one line, the second at the right edge; where they do not
// both fit, the second goes under the first. Never wider than the wider of
// the two, so a long order number keeps a small window free of a sideways
// scroll.
class WrapRow : public QLayout {
public:
    // The layout becomes the layout of `parent`. The rest of the class assumes exactly two items:
    // index 0 is the lead and index 1 is the trail.
    WrapRow(QWidget *parent, QWidget *lead, QWidget *trail, Qt::Alignment trailAlignment)
        : QLayout(parent)
        , _trailAlignment(trailAlignment)
    {
        setContentsMargins(0, 0, 0, 0);
        setSpacing(space::small);
        addWidget(lead);
        addWidget(trail);
    }
    ~WrapRow() override
    {
        // This deletes only the layout items; the widgets stay owned by their parent.
        while (QLayoutItem *item = takeAt(0))
            delete item;
    }

    void addItem(QLayoutItem *item) override { _items.append(item); }
    int count() const override { return int(_items.size()); }
    // QList::value gives nullptr for an index out of range, which is what QLayout expects at the
    // end of iteration.
    QLayoutItem *itemAt(int index) const override { return _items.value(index); }
    QLayoutItem *takeAt(int index) override
    {
        // This returns nullptr out of range, which ends the loop in the destructor.
        return index >= 0 && index < _items.size() ? _items.takeAt(index) : nullptr;
    }
    // Expanding horizontally lets the row take the full width it is offered, so the trail reaches
    // the right edge.
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    // The minimum width is the wider of the two minimums, which is the stacked case. For example,
    // with a lead minimum of 120 and a trail minimum of 80 it is 120, and at 120 arrange stacks
    // them because the room left beside the trail is below 120.
    QSize minimumSize() const override
    {
        int width = 0;
        for (QLayoutItem *item : _items)
            width = std::max(width, item->minimumSize().width());
        return {width, heightForWidth(width)};
    }
    // The preferred size is side by side: the lead's hint, plus the spacing, plus the trail's
    // hint.
    QSize sizeHint() const override
    {
        if (_items.size() < 2)
            return minimumSize();
        const int width = _items[0]->sizeHint().width() + spacing() + _items[1]->sizeHint().width();
        return {width, heightForWidth(width)};
    }
    void setGeometry(const QRect &rect) override
    {
        // The base call records the rectangle, so geometry() reports it; arrange then places the
        // items.
        QLayout::setGeometry(rect);
        arrange(rect, true);
    }

private:
    static int heightAt(QLayoutItem *item, int width)
    {
        // Items without height-for-width, such as labels that do not wrap, report their preferred
        // height at any width.
        return item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
    }

    // Places the two items in `rect` (only measures unless `apply`) and
    // gives the height used.
    int arrange(const QRect &rect, bool apply) const
    {
        if (_items.size() < 2)
            return 0;
        QLayoutItem *lead = _items[0];
        QLayoutItem *trail = _items[1];
        // The trail is capped at the available width, so a wide trail never overflows when
        // stacked.
        const int trailWidth = std::min(trail->sizeHint().width(), rect.width());
        const int trailHeight = heightAt(trail, trailWidth);
        // This is the width left for the lead beside the trail. For example, at width 300 with a
        // trail of 90 and spacing s, the room is 210 − s; if that is at least the lead's minimum,
        // both sit on one line.
        const int room = rect.width() - spacing() - trailWidth;
        if (room >= lead->minimumSize().width()) {
            const int leadHeight = heightAt(lead, room);
            // The row is as tall as the taller of the two, which matters when the lead wraps onto
            // several lines.
            const int height = std::max(leadHeight, trailHeight);
            if (apply) {
                lead->setGeometry(QRect(rect.x(), rect.y(), room, leadHeight));
                // The trail is centred vertically only when the alignment includes AlignVCenter,
                // as in the other-orders rows. The header passes AlignTop, so its chip stays level
                // with the first line of the number.
                const int y = _trailAlignment & Qt::AlignVCenter ? rect.y() + (height - trailHeight) / 2 : rect.y();
                trail->setGeometry(QRect(rect.x() + rect.width() - trailWidth, y, trailWidth, trailHeight));
            }
            return height;
        }
        // In the stacked case the lead gets the full width and the trail goes below it after one
        // spacing, at the left edge and at its own width.
        const int leadHeight = heightAt(lead, rect.width());
        if (apply) {
            lead->setGeometry(QRect(rect.x(), rect.y(), rect.width(), leadHeight));
            trail->setGeometry(QRect(rect.x(), rect.y() + leadHeight + spacing(), trailWidth, trailHeight));
        }
        return leadHeight + spacing() + trailHeight;
    }

    QList<QLayoutItem *> _items;
    Qt::Alignment _trailAlignment;
};

// The pixmap is always drawn at ratio 2.0, whatever the screen, and the label is fixed to the
// logical size.
QLabel *icon(const QString &name, const QColor &color, int size)
{
    auto *label = new QLabel;
    label->setPixmap(materialIconPixmap(name, color, size, 2.0));
    label->setFixedSize(size, size);
    return label;
}

// This installs a QVBoxLayout with zero spacing. Several builders cast frame->layout() back to
// QVBoxLayout and rely on that.
QFrame *card(const char *name = "detailCard", int margin = space::regular)
{
    auto *frame = new QFrame;
    frame->setObjectName(QString::fromLatin1(name));
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(0);
    return frame;
}

QFrame *rule()
{
    auto *line = new QFrame;
    line->setObjectName(QStringLiteral("detailRule"));
    line->setFixedHeight(1);
    return line;
}

// A section: its title over its content, in one column.
QWidget *section(const QString &title, QWidget *content, int gapAbove = 0)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    // `gapAbove` becomes a top margin, which separates the payment and other-orders sections from
    // the block above.
    layout->setContentsMargins(0, gapAbove, 0, 0);
    layout->setSpacing(0);
    QLabel *heading = textLabel(title.toUpper(), TextRole::overline, TextTone::hint);
    heading->setObjectName(QStringLiteral("detailSectionTitle"));
    heading->setContentsMargins(0, 0, 0, space::medium);
    layout->addWidget(heading);
    layout->addWidget(content);
    return box;
}

QColor primaryColor()
{
    return QColor::fromRgba(colors::primary);
}

// A frame that runs a callback when tapped.
class TapFrame : public QFrame {
public:
    explicit TapFrame(std::function<void()> onTap)
        : _onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The callback runs only on a left-button release inside the frame, so pressing and
        // dragging off cancels the tap. An empty callback is ignored.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onTap)
            _onTap();
    }

private:
    std::function<void()> _onTap;
};

// A label left, a value right; struck through on final orders.
QFrame *infoRow(const QString &name, const QString &label, const QString &value, TextTone tone, bool final,
                std::function<void()> onTap = {})
{
    // Only a non-empty callback makes the row a TapFrame. The "detailRowTappable" property lets
    // the style sheet mark those rows.
    const bool tappable = bool(onTap);
    QFrame *row = tappable ? new TapFrame(std::move(onTap)) : new QFrame;
    row->setObjectName(name);
    row->setProperty("detailRowTappable", tappable);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, space::tiny, 0, space::tiny);
    layout->setSpacing(space::regular);
    // The label is aligned to the top, so it stays level with the first line of a value that
    // wraps.
    layout->addWidget(finalised(textLabel(label, TextRole::body, TextTone::hint), final), 0, Qt::AlignTop);
    QLabel *valueLabel = finalised(textLabel(value, TextRole::bodyStrong, tone), final);
    // The value's object name is derived from the row's, for example "totalRow" gives
    // "totalRowValue".
    valueLabel->setObjectName(name + QStringLiteral("Value"));
    valueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Long addresses wrap instead of being cut on narrow windows.
    valueLabel->setWordWrap(true);
    layout->addWidget(valueLabel, 1);
    return row;
}

// A centred spinner in a 40 px band.
QWidget *loadingBand()
{
    auto *band = new QWidget;
    band->setFixedHeight(40);
    auto *layout = new QHBoxLayout(band);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *spinner = new Spinner(band);
    spinner->setColor(primaryColor());
    layout->addWidget(spinner, 0, Qt::AlignCenter);
    return band;
}

// One row of a line card: an optional icon, a name over an optional
// second line, and an amount at the right.
QWidget *lineRow(const QString &iconName, QLabel *title, QLabel *subtitle, QLabel *amount)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(space::medium);
    // An empty icon name leaves the icon out; the laundry items rows pass an empty name.
    if (!iconName.isEmpty())
        layout->addWidget(icon(iconName, primaryColor(), iconSize::small), 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(space::hairline);
    // Long names wrap instead of widening the card.
    title->setWordWrap(true);
    texts->addWidget(title);
    if (subtitle)
        texts->addWidget(subtitle);
    layout->addLayout(texts, 1);
    amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(amount);
    return row;
}

// A card of rows `gap` apart.
QFrame *rowsCard(const std::vector<QWidget *> &rows, int gap)
{
    QFrame *frame = card();
    // This relies on card() having installed a QVBoxLayout.
    auto *layout = static_cast<QVBoxLayout *>(frame->layout());
    layout->setSpacing(gap);
    for (QWidget *row : rows)
        layout->addWidget(row);
    return frame;
}

} // namespace

// This is the same test as OrderCard::isCompletedWithBalance: completed status and a positive
// balance.
bool isCompletedUnpaid(const db::Order &order)
{
    return order.status == enumName(OrderStatus::completed) && order.balance > 0;
}

QColor orderDisplayColor(const db::Order &order)
{
    // A completed unpaid order shows orange instead of its status colour. The timeline and the
    // header chip both use this colour.
    return isCompletedUnpaid(order) ? QColor::fromRgba(colors::orange) : orderStatusColor(QStringView(order.status));
}

QString weightText(double kilograms)
{
    // FloatingPointShortest prints the fewest digits that read back exactly, so 2.5 stays "2.5"
    // and 3 becomes "3", which the next line turns into "3.0". Infinite and NaN values print
    // without a dot and are left as they are.
    QString out = QString::number(kilograms, 'f', QLocale::FloatingPointShortest);
    if (std::isfinite(kilograms) && !out.contains(QLatin1Char('.')))
        out += QStringLiteral(".0");
    return out;
}

// For per-load pricing, 1 gives "1 Load", 3 gives "3 Loads" and 0 gives "0 Loads". Per-item
// pricing gives "Qty: 2". Any other pricing type gives an empty string, which the services card
// takes as "no subtitle".
QString serviceQuantityText(const QString &pricingType, qint64 quantity)
{
    if (pricingType == codes::pricingType::perLoad)
        return quantity == 1 ? QStringLiteral("1 Load") : QString::number(quantity) + QStringLiteral(" Loads");
    if (pricingType == codes::pricingType::perItem)
        return QStringLiteral("Qty: ") + QString::number(quantity);
    return {};
}

// ---- TintFrame ----

TintFrame::TintFrame(const QColor &color, qreal fillAlpha, qreal borderAlpha, int radius, QWidget *parent)
    : QFrame(parent)
    , _color(color)
    , _fillAlpha(fillAlpha)
    , _borderAlpha(borderAlpha)
    , _radius(radius)
{
    // The translucent background lets the parent show through outside the rounded corners that
    // paintEvent draws.
    setAttribute(Qt::WA_TranslucentBackground);
}

void TintFrame::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = _color;
    fill.setAlphaF(float(_fillAlpha));
    QColor border = _color;
    border.setAlphaF(float(_borderAlpha));
    // A border alpha of 0 draws no pen at all. The status chip uses this to get a fill only, while
    // the banner has an opaque border.
    p.setPen(_borderAlpha > 0 ? QPen(border, 1) : Qt::NoPen);
    p.setBrush(fill);
    // The half-pixel inset puts the 1-pixel border on pixel centres, so antialiasing does not blur
    // it or clip it at the widget's edge.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.drawRoundedRect(r, _radius, _radius);
}

// ---- StatusTimelineBar ----

StatusTimelineBar::StatusTimelineBar(int current, const QColor &color, QWidget *parent)
    : QWidget(parent)
    , _current(current)
    , _color(color)
{
    setObjectName(QStringLiteral("statusTimelineBar"));
    setMinimumHeight(14);
    // A fixed vertical policy with a minimum of 14 keeps the bar exactly as tall as one dot.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize StatusTimelineBar::sizeHint() const
{
    return {280, 14};
}

void StatusTimelineBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor off = palette().color(QPalette::Mid);
    const int steps = int(orders::orderStatusSteps().size());
    const qreal dot = 14;
    // The last dot ends at the right edge, so the row spans the card evenly.
    const qreal segment = (width() - dot) / (steps - 1);
    const qreal y = (height() - dot) / 2;
    for (int k = 0; k < steps; ++k) {
        const qreal x = k * segment;
        p.setPen(Qt::NoPen);
        // Dots up to and including the current step are filled in colour. The bar after dot k is
        // coloured only when k < current, so the bar leading into the current dot is coloured and
        // the one leaving it is not.
        p.setBrush(k <= _current ? _color : off);
        p.drawEllipse(QRectF(x, y, dot, dot));
        if (k < steps - 1) {
            p.setBrush(k < _current ? _color : off);
            // The bar is 3 pixels tall and centred vertically; it spans the gap from the right
            // edge of dot k to the left edge of dot k+1.
            p.drawRect(QRectF(x + dot, height() / 2.0 - 1.5, segment - dot, 3));
        }
    }
}

// ---- blocks ----

QWidget *buildCompletedBanner(const db::Order &order)
{
    QColor color;
    QString iconName;
    QString caption;
    // Cancelled is checked first, so a cancelled order with a balance still shows red. The
    // function does not check for completed status itself: any other order with a positive balance
    // shows as unpaid.
    if (order.status == enumName(OrderStatus::cancelled)) {
        color = QColor::fromRgba(colors::red);
        iconName = QStringLiteral("cancel");
        caption = QStringLiteral("Order Cancelled");
    } else if (order.balance > 0) {
        color = QColor::fromRgba(colors::orange);
        iconName = QStringLiteral("check_circle");
        caption = QStringLiteral("Completed (Unpaid)");
    } else {
        color = QColor::fromRgba(colors::green);
        iconName = QStringLiteral("check_circle");
        caption = QStringLiteral("Order Completed");
    }
    // The banner has a faint fill at 0.1 alpha with a fully opaque border in the same colour.
    auto *banner = new TintFrame(color, 0.1, 1.0, radius::button);
    banner->setObjectName(QStringLiteral("completedBanner"));
    auto *layout = new QHBoxLayout(banner);
    layout->setContentsMargins(space::regular, space::mediumLarge, space::regular, space::mediumLarge);
    layout->setSpacing(space::medium);
    layout->addWidget(icon(iconName, color, iconSize::regular));
    QLabel *label = coloured(caption, 16, QFont::Bold, color);
    label->setObjectName(QStringLiteral("completedBannerText"));
    layout->addWidget(label, 1);
    return banner;
}

QWidget *buildCustomerCard(const state::AsyncValue<std::optional<db::Customer>> &customer, bool final)
{
    const db::Customer *found = nullptr;
    // A customer is used only when loaded without error and present. Loading, a failed load and an
    // order with no customer all show "Walk-in Customer".
    if (!customer.hasError() && customer.hasValue() && customer.value())
        found = &*customer.value();
    auto *box = new QFrame;
    box->setObjectName(QStringLiteral("detailCustomerCard"));
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(space::regular, space::regular, space::regular, space::regular);
    layout->setSpacing(space::regular);
    layout->addWidget(icon(QStringLiteral("person"), primaryColor(), iconSize::large), 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(space::hairline);
    QLabel *name = textLabel(found ? found->name : QStringLiteral("Walk-in Customer"), TextRole::body);
    name->setFont(Fonts::sub(fontSize::title, QFont::Bold));
    finalised(name, final);
    name->setObjectName(QStringLiteral("customerName"));
    name->setWordWrap(true);
    texts->addWidget(name);
    // The phone line appears only for a found customer with a non-empty phone.
    const QString phone = found ? found->phone.value_or(QString()) : QString();
    if (!phone.isEmpty()) {
        QLabel *phoneLabel = textLabel(phone, TextRole::body, TextTone::hint);
        phoneLabel->setFont(Fonts::sub(fontSize::caption));
        finalised(phoneLabel, final);
        phoneLabel->setObjectName(QStringLiteral("customerPhone"));
        texts->addWidget(phoneLabel);
    }
    layout->addLayout(texts, 1);
    return box;
}

QWidget *buildLinearTimeline(const db::Order &order)
{
    // The step comes from the status. The colour comes from orderDisplayColor, so the bar and the
    // caption turn orange for a completed unpaid order.
    const int current = orders::orderStatusStep(order.status);
    const QColor color = orderDisplayColor(order);
    QFrame *frame = card("detailTimeline", 20);
    // This replaces the uniform margin of 20 given to card() with wider side margins.
    frame->layout()->setContentsMargins(space::xlarge, space::large, space::xlarge, space::large);
    auto *layout = static_cast<QVBoxLayout *>(frame->layout());
    layout->addWidget(new StatusTimelineBar(current, color));
    layout->addSpacing(space::regular);
    const QString caption = isCompletedUnpaid(order) ? QStringLiteral("COMPLETED (UNPAID)")
                                                     : orderStatusLabel(QStringView(order.status)).toUpper();
    QLabel *label = coloured(caption, 14, QFont::Bold, color);
    QFont font = label->font();
    // Absolute spacing adds a fixed 1.2 between letters, whatever the font size.
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    label->setFont(font);
    label->setObjectName(QStringLiteral("timelineCaption"));
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    return frame;
}

QWidget *buildOrderHeaderCard(const db::Order &order, bool final, bool manager, std::function<void()> onReleaseDate)
{
    QFrame *frame = card("detailHeaderCard", 20);
    auto *layout = static_cast<QVBoxLayout *>(frame->layout());

    auto *top = new QWidget;
    top->setObjectName(QStringLiteral("detailHeaderTop"));
    QLabel *number = textLabel(order.orderNumber, TextRole::body);
    number->setFont(Fonts::sub(fontSize::heading, QFont::Bold));
    finalised(number, final);
    number->setObjectName(QStringLiteral("orderNumber"));
    number->setWordWrap(true);
    const QColor chipColor = orderDisplayColor(order);
    auto *chip = new TintFrame(chipColor, 0.1, 0.0, radius::button);
    chip->setObjectName(QStringLiteral("statusChip"));
    auto *chipLayout = new QHBoxLayout(chip);
    chipLayout->setContentsMargins(space::medium, space::tiny, space::medium, space::tiny);
    // The chip text is always the status label; a completed unpaid order shows "completed" in
    // orange here, whereas the timeline caption reads "COMPLETED (UNPAID)".
    QLabel *chipText = coloured(orderStatusLabel(QStringView(order.status)), 12, QFont::Bold, chipColor);
    chipText->setObjectName(QStringLiteral("statusChipText"));
    chipLayout->addWidget(chipText);
    // On a small window the chip goes under a long order number.
    new WrapRow(top, number, chip, Qt::AlignTop);
    layout->addWidget(top);

    layout->addSpacing(space::small);
    QLabel *claim = textLabel(QStringLiteral("Claim #: ") + order.claimNumber, TextRole::body, TextTone::hint);
    claim->setFont(Fonts::sub(fontSize::caption));
    claim->setObjectName(QStringLiteral("claimLine"));
    layout->addWidget(claim);

    // Instruction and condition notes share this tinted box: a fill at 0.1 alpha and a faint
    // border at 0.3. The icon is aligned to the top, level with the first line of text that wraps.
    const auto noteBox = [&](const QString &name, QRgb rgb, const QString &iconName, const QString &value) {
        const QColor color = QColor::fromRgba(rgb);
        auto *box = new TintFrame(color, 0.1, 0.3, radius::button);
        box->setObjectName(name);
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(space::medium, space::compact, space::medium, space::compact);
        row->setSpacing(space::small);
        row->addWidget(icon(iconName, color, iconSize::small), 0, Qt::AlignTop);
        QLabel *label = coloured(value, 12, QFont::Normal, color);
        label->setWordWrap(true);
        row->addWidget(label, 1);
        return box;
    };
    const QString instructions = order.specialInstructions.value_or(QString());
    // A missing note and an empty note are treated the same and add nothing, spacing included.
    if (!instructions.isEmpty()) {
        layout->addSpacing(space::medium);
        layout->addWidget(noteBox(QStringLiteral("instructionsBox"), colors::orange, QStringLiteral("info"), instructions));
    }
    const QString condition = order.conditionNotes.value_or(QString());
    if (!condition.isEmpty()) {
        layout->addSpacing(space::small);
        layout->addWidget(noteBox(QStringLiteral("conditionBox"), colors::red, QStringLiteral("warning"),
                                  QStringLiteral("Condition: ") + condition));
    }

    layout->addSpacing(space::medium);
    layout->addWidget(rule());
    layout->addSpacing(space::small);
    layout->addWidget(infoRow(QStringLiteral("orderDateRow"), QStringLiteral("Order Date"), dateText(order.createdAt),
                              TextTone::normal, final));
    // The release date row appears only when a date is set. Only managers get the primary tone and
    // the tap callback; for others an empty function is passed, so infoRow builds a plain frame.
    if (order.releaseDate) {
        layout->addSpacing(space::small);
        layout->addWidget(infoRow(QStringLiteral("releaseDateRow"), QStringLiteral("Release Date"),
                                  dateText(*order.releaseDate), manager ? TextTone::primary : TextTone::normal, final,
                                  manager ? std::move(onReleaseDate) : std::function<void()>{}));
    }
    layout->addSpacing(space::small);
    layout->addWidget(rule());
    layout->addSpacing(space::small);
    // Only delivery orders get the type, address and fee rows and their closing rule. Other order
    // types go straight to the totals.
    if (order.orderType == codes::orderType::delivery) {
        layout->addWidget(infoRow(QStringLiteral("orderTypeRow"), QStringLiteral("Order Type"), QStringLiteral("Delivery"),
                                  TextTone::normal, final));
        const QString address = order.deliveryAddress.value_or(QString());
        if (!address.isEmpty())
            layout->addWidget(infoRow(QStringLiteral("addressRow"), QStringLiteral("Address"), address, TextTone::normal, final));
        // A fee of 0 or less hides the fee row.
        if (order.deliveryFee > 0)
            layout->addWidget(infoRow(QStringLiteral("deliveryFeeRow"), QStringLiteral("Delivery Fee"),
                                      MoneyUtils::format(order.deliveryFee), TextTone::normal, final));
        layout->addSpacing(space::small);
        layout->addWidget(rule());
        layout->addSpacing(space::small);
    }
    layout->addWidget(infoRow(QStringLiteral("totalRow"), QStringLiteral("Total"), MoneyUtils::format(order.totalAmount),
                              TextTone::normal, final));
    layout->addWidget(infoRow(QStringLiteral("paidRow"), QStringLiteral("Paid"), MoneyUtils::format(order.amountPaid),
                              TextTone::normal, final));
    layout->addWidget(infoRow(QStringLiteral("balanceRow"), QStringLiteral("Balance"), MoneyUtils::format(order.balance),
                              order.balance < 1 ? TextTone::success : TextTone::danger, final));
    layout->addWidget(infoRow(QStringLiteral("paymentStatusRow"), QStringLiteral("Payment"),
                              order.paymentStatus.toUpper(), TextTone::normal, final));
    return frame;
}

QWidget *buildLaundryItemsCard(const state::AsyncValue<std::vector<db::OrderItem>> &items, bool final)
{
    QWidget *content = nullptr;
    // The checks run in order: error first, then loading, then empty, then the rows. The section
    // is always returned, unlike the blocks below.
    if (items.hasError()) {
        content = textLabel(QStringLiteral("Error: ") + items.errorMessage(), TextRole::body, TextTone::danger);
    } else if (!items.hasValue()) {
        content = loadingBand();
    } else if (items.value().empty()) {
        content = textLabel(QStringLiteral("No items recorded"), TextRole::body, TextTone::hint);
        content->setObjectName(QStringLiteral("noItemsText"));
    } else {
        std::vector<QWidget *> rows;
        for (const db::OrderItem &item : items.value()) {
            QLabel *title = textLabel(laundryCategoryLabel(QStringView(item.category)), TextRole::body);
            title->setFont(Fonts::sub(fontSize::bodyLarge, QFont::Bold));
            finalised(title, final);
            QLabel *weight = finalised(
                textLabel(weightText(item.weight) + QStringLiteral(" kg"), TextRole::small, TextTone::hint), final);
            QLabel *amount =
                finalised(textLabel(MoneyUtils::format(item.subtotal), TextRole::money, TextTone::primary), final);
            // The empty icon name leaves these rows without an icon, unlike services and add-ons.
            rows.push_back(lineRow({}, title, weight, amount));
        }
        content = rowsCard(rows, space::medium);
    }
    QWidget *box = section(QStringLiteral("Laundry Items"), content);
    box->setObjectName(QStringLiteral("laundryItemsSection"));
    return box;
}

QWidget *buildServicesCard(const state::AsyncValue<std::vector<db::OrderService>> &services, bool final)
{
    // Nothing is shown while loading, on error or when empty; the caller receives nullptr and must
    // skip the section.
    if (services.hasError() || !services.hasValue() || services.value().empty())
        return nullptr;
    std::vector<QWidget *> rows;
    for (const db::OrderService &service : services.value()) {
        QLabel *title = finalised(textLabel(service.serviceName, TextRole::bodyStrong), final);
        const QString quantity = serviceQuantityText(service.pricingType, service.quantity);
        // A pricing type with no quantity text leaves the row without a second line.
        QLabel *sub =
            quantity.isEmpty() ? nullptr : finalised(textLabel(quantity, TextRole::small, TextTone::hint), final);
        QLabel *amount = finalised(textLabel(MoneyUtils::format(service.subtotal), TextRole::money), final);
        rows.push_back(lineRow(QStringLiteral("local_laundry_service"), title, sub, amount));
    }
    QWidget *box = section(QStringLiteral("Services"), rowsCard(rows, space::small));
    box->setObjectName(QStringLiteral("servicesSection"));
    return box;
}

QWidget *buildAddOnsCard(const state::AsyncValue<std::vector<db::OrderAddOn>> &addOns, bool final)
{
    if (addOns.hasError() || !addOns.hasValue() || addOns.value().empty())
        return nullptr;
    std::vector<QWidget *> rows;
    for (const db::OrderAddOn &addOn : addOns.value()) {
        QLabel *title = finalised(
            textLabel(addOn.productName + QStringLiteral(" (Qty: ") + QString::number(addOn.quantity) + QLatin1Char(')'),
                      TextRole::bodyStrong),
            final);
        QLabel *amount = finalised(textLabel(MoneyUtils::format(addOn.totalPrice), TextRole::money), final);
        rows.push_back(lineRow(QStringLiteral("add_circle_outline"), title, nullptr, amount));
    }
    QWidget *box = section(QStringLiteral("Add-ons"), rowsCard(rows, space::small));
    box->setObjectName(QStringLiteral("addOnsSection"));
    return box;
}

QWidget *buildPaymentHistoryCard(const state::AsyncValue<std::vector<db::Payment>> &payments)
{
    if (payments.hasError() || !payments.hasValue() || payments.value().empty())
        return nullptr;
    // Sorting works on a copy, newest first. stable_sort keeps payments with equal dates in the
    // order they arrived.
    std::vector<db::Payment> sorted = payments.value();
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const db::Payment &a, const db::Payment &b) { return a.paymentDate > b.paymentDate; });
    std::vector<QWidget *> rows;
    for (const db::Payment &payment : sorted) {
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("paymentRow"));
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(space::medium);
        layout->addWidget(
            icon(QStringLiteral("payments"), QColor::fromRgba(order_detail_style::paymentGreen), iconSize::small), 0,
            Qt::AlignVCenter);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(space::hairline);
        texts->addWidget(textLabel(MoneyUtils::format(payment.amount), TextRole::money));
        QLabel *sub = textLabel(payment.method.toUpper() + QStringLiteral(" • ") + dateText(payment.paymentDate),
                                TextRole::small, TextTone::hint);
        sub->setObjectName(QStringLiteral("paymentLine"));
        texts->addWidget(sub);
        layout->addLayout(texts, 1);
        rows.push_back(row);
    }
    QWidget *box = section(QStringLiteral("Payment History"), rowsCard(rows, space::medium), space::xlarge);
    box->setObjectName(QStringLiteral("paymentHistorySection"));
    return box;
}

QWidget *buildCustomerOtherOrders(const state::AsyncValue<std::vector<db::Order>> &orders, const QString &orderId,
                                  std::function<void(const QString &)> onOpen)
{
    // On error or while loading the section is left out entirely, with no spinner.
    if (orders.hasError() || !orders.hasValue())
        return nullptr;
    std::vector<QWidget *> rows;
    for (const db::Order &other : orders.value()) {
        // The list skips the order being shown, deleted orders and orders in a final status. When
        // nothing is left, the function returns nullptr below.
        if (other.id == orderId || other.isDeleted || qv::orders::isFinalStatus(other.status))
            continue;
        const QString id = other.id;
        // The callback and the id are captured by copy, so each entry opens its own order. An
        // empty callback makes the tap do nothing.
        auto *entry = new TapFrame([onOpen, id] {
            if (onOpen)
                onOpen(id);
        });
        entry->setObjectName(QStringLiteral("otherOrderEntry"));
        entry->setProperty("orderId", id);
        auto *layout = new QHBoxLayout(entry);
        layout->setContentsMargins(space::tiny, space::tiny, space::tiny, space::tiny);
        layout->setSpacing(space::medium);
        const QColor statusColor = orderStatusColor(QStringView(other.status));
        layout->addWidget(icon(QStringLiteral("receipt"), statusColor, iconSize::medium), 0, Qt::AlignVCenter);
        auto *textBox = new QWidget;
        auto *texts = new QVBoxLayout(textBox);
        texts->setContentsMargins(0, 0, 0, 0);
        texts->setSpacing(space::hairline);
        QLabel *number = textLabel(other.orderNumber, TextRole::body);
        number->setFont(Fonts::sub(fontSize::bodyLarge, QFont::Bold));
        texts->addWidget(number);
        texts->addWidget(coloured(orderStatusLabel(QStringView(other.status)), 12, QFont::Normal, statusColor));
        // From 1 upwards the entry shows the balance in the danger tone; below that it shows the
        // total in the success tone. For example, a balance of 0.5 shows the order's total.
        const bool owes = other.balance >= 1;
        QLabel *amount = textLabel(MoneyUtils::format(owes ? other.balance : other.totalAmount), TextRole::money,
                                   owes ? TextTone::danger : TextTone::success);
        amount->setObjectName(QStringLiteral("otherOrderAmount"));
        // On a small window the amount goes under the number and status.
        auto *line = new QWidget;
        // This nests WrapRow inside the entry's row, so only the text and the amount wrap, while
        // the icon stays on the left.
        new WrapRow(line, textBox, amount, Qt::AlignVCenter);
        layout->addWidget(line, 1);
        rows.push_back(entry);
    }
    if (rows.empty())
        return nullptr;
    QWidget *box = section(QStringLiteral("Other Active Orders"), rowsCard(rows, space::small), space::xlarge);
    box->setObjectName(QStringLiteral("otherOrdersSection"));
    return box;
}

} // namespace qv::ui
