/*
 * Builds the cards of the order list. A single order card is laid out as a claim badge or a
 * selection mark, a column of text, and a total over a status chip. A group card stacks compact
 * order cards for one customer under a header. The static tests isFinished and
 * isCompletedWithBalance decide the dimmed look and the "owing" accent that the badge, the chip
 * and the body's cardState share, and chipText reuses the second test. The group card re-emits
 * each child's tapped and longPressed with that order's id, so its owner connects to one object.
 * Colours and borders come from the style sheet, keyed on the object names and dynamic properties
 * set here.
 */
#include "screens/orders/order_cards.h"

#include "core/constants/enums.h"
#include "core/utils/date_utils.h"
#include "core/utils/money_utils.h"
#include "widgets/style/palette.h"
#include "widgets/elided_label.h"
#include "widgets/fonts.h"
#include "widgets/style/scales.h"
#include "widgets/text_roles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace qv::ui {

namespace {

// Takes the font by value and returns the changed copy, so a Fonts::sub result can be wrapped
// inline. With `on` false the strike-out is cleared.
QFont struck(QFont font, bool on)
{
    font.setStrikeOut(on);
    return font;
}

} // namespace

// Compares the stored status text against the enum names. Any other status, including one that
// parses to nothing known, counts as not finished.
bool OrderCard::isFinished(const db::Order &order)
{
    return order.status == enumName(OrderStatus::completed) || order.status == enumName(OrderStatus::cancelled);
}

// Only a positive balance counts as owing. A completed order with balance 0 is finished and
// dimmed, and a cancelled order never owes here, whatever its balance.
bool OrderCard::isCompletedWithBalance(const db::Order &order)
{
    return order.status == enumName(OrderStatus::completed) && order.balance > 0;
}

// Only a completed order with a positive balance gets "UNPAID"; every other order shows its own
// status label, cancelled included.
QString OrderCard::chipText(const db::Order &order)
{
    return isCompletedWithBalance(order) ? QStringLiteral("UNPAID") : orderStatusLabel(order.status);
}

OrderCard::OrderCard(const db::Order &order, const std::optional<db::Customer> &customer, bool isSelectionMode,
                     bool isSelected, bool isCompact, QWidget *parent)
    : SwipeCard(space::large, parent)
    , _orderId(order.id)
{
    setObjectName(QStringLiteral("orderCard"));
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setProperty("orderId", order.id);
    // The three flags combine as follows: cancelled gives finished and dimmed; completed with
    // balance 50 gives owing and not dimmed; completed with balance 0 gives dimmed.
    const bool finished = isFinished(order);
    const bool owing = isCompletedWithBalance(order);
    const bool dimmed = finished && !owing;
    // The accent: orange for a completed order still owing, else its status.
    const QString accent = owing ? QStringLiteral("owing") : enumName(parseEnum<OrderStatus>(order.status));

    body()->setObjectName(QStringLiteral("orderCardBody"));
    body()->setProperty("compact", isCompact);
    // The order of precedence is selected, then owing, then finished, then normal. A selected
    // cancelled order therefore shows as "selected", not "finished".
    body()->setProperty("cardState", isSelected ? QStringLiteral("selected")
                                    : owing    ? QStringLiteral("owing")
                                    : finished ? QStringLiteral("finished")
                                               : QStringLiteral("normal"));
    swipeMark()->setObjectName(QStringLiteral("orderSwipeMark"));
    // The pixmap is rendered at the widget's device pixel ratio, so the check stays sharp on
    // high-density screens.
    swipeMark()->setPixmap(materialIconPixmap(QStringLiteral("check"), QColor::fromRgba(colors::white), iconSize::large,
                                              devicePixelRatioF()));

    // The row is installed on body(), not on the card itself, which is why sizeHint and
    // minimumSizeHint below read body's hint.
    auto *row = new QHBoxLayout(body());
    // Compact cards, as used inside a group card, get tighter margins on both axes.
    const int across = isCompact ? space::compact : space::mediumLarge;
    const int down = isCompact ? space::small : space::medium;
    row->setContentsMargins(across, down, across, down);
    row->setSpacing(space::medium);

    // In selection mode the claim badge is replaced by the selection mark, so the claim number is
    // not shown at all.
    if (isSelectionMode) {
        auto *mark = new QLabel(body());
        mark->setObjectName(QStringLiteral("orderSelectionMark"));
        mark->setProperty("selected", isSelected);
        // The mark takes the palette's highlight colour when selected and the placeholder colour
        // otherwise, so it follows the active theme.
        const QColor color = isSelected ? palette().color(QPalette::Highlight)
                                        : palette().color(QPalette::PlaceholderText);
        mark->setPixmap(materialIconPixmap(isSelected ? QStringLiteral("check_circle")
                                                      : QStringLiteral("radio_button_unchecked"),
                                           color, 26, devicePixelRatioF()));
        mark->setFixedSize(44, 44);
        mark->setAlignment(Qt::AlignCenter);
        row->addWidget(mark);
    } else {
        // Nine characters in a 44-pixel square: two lines, broken mid-code.
        const QString code = QStringLiteral("#") + order.claimNumber;
        // The split point rounds up, so the first line gets the extra character. A 9-character
        // code gives 5 characters over 4; an 8-character code gives 4 over 4.
        auto *badge = new QLabel(code.left((code.size() + 1) / 2) + QLatin1Char('\n') + code.mid((code.size() + 1) / 2),
                                 body());
        // Screen readers get the code unbroken, because the shown text contains a newline.
        badge->setAccessibleName(code);
        badge->setObjectName(QStringLiteral("orderClaimBadge"));
        badge->setProperty("accent", accent);
        badge->setProperty("dimmed", dimmed);
        badge->setFixedSize(44, 44);
        badge->setAlignment(Qt::AlignCenter);
        badge->setFont(Fonts::sub(fontSize::tiny, QFont::Bold));
        row->addWidget(badge);
    }

    auto *middle = new QVBoxLayout;
    middle->setSpacing(space::hairline);
    // The name appears only on full-size cards that were given a customer. Group cards pass
    // nullopt and compact, because their header already shows the name.
    if (!isCompact && customer) {
        auto *name = new ElidedLabel(customer->name, body());
        name->setObjectName(QStringLiteral("orderCustomerName"));
        name->setFont(Fonts::sub(fontSize::bodyLarge, QFont::Bold));
        middle->addWidget(name);
    }
    auto *number = new ElidedLabel(QStringLiteral("Order ") + order.orderNumber, body());
    number->setObjectName(QStringLiteral("orderNumber"));
    // On dimmed cards the number is struck through and drawn in the hint tone. The total below
    // gets the same treatment.
    number->setFont(struck(Fonts::sub(isCompact ? fontSize::small : fontSize::caption, QFont::DemiBold), dimmed));
    if (dimmed)
        setTextTone(number, TextTone::hint);
    middle->addWidget(number);
    auto *type = new ElidedLabel(order.orderType.toUpper() + QStringLiteral(" • ") + DateUtils::formatShort(order.createdAt),
                                 body());
    type->setObjectName(QStringLiteral("orderTypeLine"));
    type->setFont(struck(Fonts::sub(fontSize::micro), dimmed));
    // Dimmed, the line fades further than the hint colour (style sheet).
    type->setProperty("dimmed", dimmed);
    // Only the undimmed line gets the hint tone in code; the dimmed case is left to the "dimmed"
    // property set above.
    if (!dimmed)
        setTextTone(type, TextTone::hint);
    middle->addWidget(type);
    // A stretch of 1 gives the text column all spare width, which pushes the total and the chip to
    // the right edge.
    row->addLayout(middle, 1);

    auto *right = new QVBoxLayout;
    right->setSpacing(space::tiny);
    auto *total = new QLabel(MoneyUtils::format(order.totalAmount), body());
    total->setObjectName(QStringLiteral("orderTotal"));
    total->setFont(struck(Fonts::sub(fontSize::body, QFont::Bold), dimmed));
    total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (dimmed)
        setTextTone(total, TextTone::hint);
    right->addWidget(total);
    auto *chip = new QLabel(chipText(order), body());
    chip->setObjectName(QStringLiteral("orderStatusChip"));
    chip->setProperty("accent", accent);
    chip->setProperty("dimmed", dimmed);
    chip->setFont(Fonts::sub(fontSize::tiny, QFont::Bold));
    chip->setAlignment(Qt::AlignCenter);
    // Aligned right within its column, the chip keeps its own width instead of stretching under
    // the total.
    right->addWidget(chip, 0, Qt::AlignRight);
    row->addLayout(right);
}

// The minimum width of 0 lets the card shrink to any width in narrow lists, while its height stays
// that of body's hint.
QSize OrderCard::sizeHint() const { return body()->sizeHint(); }
QSize OrderCard::minimumSizeHint() const { return QSize(0, body()->sizeHint().height()); }

GroupedOrderCard::GroupedOrderCard(const std::vector<db::Order> &group, const QHash<QString, db::Customer> &customerMap,
                                   bool isSelectionMode, const QSet<QString> &selectedIds, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("groupedOrderCard"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(space::medium, space::medium, space::medium, space::medium);
    column->setSpacing(space::small);

    // An empty group skips the lookup and falls through to "Walk-in Customer". Otherwise only the
    // first order's customerId is looked up.
    const auto customer = group.empty() ? customerMap.constEnd() : customerMap.constFind(group.front().customerId);
    const bool known = customer != customerMap.constEnd();
    auto *header = new QHBoxLayout;
    header->setSpacing(space::compact);
    auto *folder = new QLabel(this);
    folder->setObjectName(QStringLiteral("groupFolderIcon"));
    folder->setPixmap(materialIconPixmap(QStringLiteral("folder"), palette().color(QPalette::Highlight), iconSize::regular,
                                         devicePixelRatioF()));
    header->addWidget(folder, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    auto *name = new ElidedLabel(known ? customer->name : QStringLiteral("Walk-in Customer"), this);
    name->setObjectName(QStringLiteral("groupCustomerName"));
    name->setFont(Fonts::sub(fontSize::bodyLarge, QFont::Bold));
    titles->addWidget(name);
    // The count is simply the number of orders passed in, whatever their statuses.
    auto *count = new QLabel(QString::number(group.size()) + QStringLiteral(" Active Orders"), this);
    count->setObjectName(QStringLiteral("groupOrderCount"));
    count->setFont(textFont(TextRole::small));
    setTextTone(count, TextTone::hint);
    titles->addWidget(count);
    header->addLayout(titles, 1);
    // The phone row is added only when the customer is known, has a phone and that phone is
    // non-empty.
    const QString phone = known && customer->phone ? *customer->phone : QString();
    if (!phone.isEmpty()) {
        auto *phoneIcon = new QLabel(this);
        phoneIcon->setPixmap(materialIconPixmap(QStringLiteral("phone"), palette().color(QPalette::PlaceholderText), 16,
                                                devicePixelRatioF()));
        header->addWidget(phoneIcon);
        auto *phoneText = new QLabel(phone, this);
        phoneText->setObjectName(QStringLiteral("groupCustomerPhone"));
        phoneText->setFont(textFont(TextRole::small));
        setTextTone(phoneText, TextTone::hint);
        header->addWidget(phoneText);
    }
    column->addLayout(header);
    auto *divider = new QFrame(this);
    divider->setObjectName(QStringLiteral("groupDivider"));
    divider->setFixedHeight(1);
    column->addWidget(divider);

    for (const db::Order &order : group) {
        // Each child is built compact and without a customer, and is marked selected when its id
        // is in selectedIds.
        auto *card = new OrderCard(order, std::nullopt, isSelectionMode, selectedIds.contains(order.id), true, this);
        const QString id = order.id;
        // The id is captured by value, so the re-emitted signal carries this order's id and does
        // not depend on `order` outliving the loop.
        connect(card, &OrderCard::tapped, this, [this, id] { Q_EMIT tapped(id); });
        connect(card, &OrderCard::longPressed, this, [this, id] { Q_EMIT longPressed(id); });
        auto *indent = new QHBoxLayout;
        // The left margin indents the children under the folder header.
        indent->setContentsMargins(space::medium, 0, 0, 0);
        indent->addWidget(card);
        column->addLayout(indent);
    }
}

} // namespace qv::ui
