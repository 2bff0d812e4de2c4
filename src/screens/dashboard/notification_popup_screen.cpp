/*
 * Builds the reminder list and the page for a single reminder. NotificationPopupScreen works out
 * its reminders once, in its member initialiser, from the counts, the optional stats and the
 * current clock. It then lays out one card per reminder, or an empty state when there are none. A
 * card's click pushes a NotificationDetailScreen holding its own copy of that reminder onto the
 * nearest Navigator. The detail page's View Details button swaps itself for the screen mapped from
 * the reminder's type. notificationColor supplies the icon colour for both pages.
 */
#include "screens/dashboard/notification_popup_screen.h"

#include "core/utils/clock.h"
#include "screens/frame/nav_entries.h"
#include "widgets/app_bar.h"
#include "widgets/clamped_label.h"
#include "widgets/common_widgets.h"
#include "widgets/content_button.h"
#include "widgets/navigator.h"
#include "widgets/page_scroll.h"
#include "widgets/style/palette.h"
#include "widgets/style/scales.h"
#include "widgets/style/theme.h"
#include "widgets/text_roles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace qv::ui {

namespace {

// The icon in a rounded square of its colour at one tenth.
QLabel *iconBox(const AppNotification &n, int iconPixels, int side, QWidget *parent)
{
    // The icon's colour comes from notificationColor, so an unknown accent name is drawn in the
    // seed colour.
    auto *box = iconLabel(n.icon, notificationColor(n.accent), iconPixels, parent);
    box->setObjectName(QStringLiteral("notificationIcon"));
    // The raw accent name is also kept as a widget property, which gives style rules a per-accent
    // hook even when the colour fell back to the seed.
    box->setProperty("accent", n.accent);
    // The box is a fixed square with the icon centred in it. The list passes a regular icon in a
    // badge-sized box, and the detail page passes an xlarge icon in a feature-sized box.
    box->setFixedSize(side, side);
    box->setAlignment(Qt::AlignCenter);
    return box;
}

// Each card is a ContentButton, and the constructor below relies on that when it casts the
// returned widget to QPushButton. The title is clamped to one line and the message to two; the
// full text appears only on the detail page.
QWidget *notificationCard(const AppNotification &n, QWidget *parent)
{
    auto *card = new ContentButton(parent);
    card->setObjectName(QStringLiteral("notificationCard"));
    card->setAccessibleName(n.title);
    card->setCursor(Qt::PointingHandCursor);
    card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(space::regular, space::regular, space::regular, space::regular);
    row->setSpacing(space::regular);
    // Top alignment keeps the icon level with the title when the message takes its second line.
    row->addWidget(iconBox(n, iconSize::regular, iconSize::badge, card), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(space::tiny);
    auto *title = new ClampedLabel(n.title, 1, card);
    title->setObjectName(QStringLiteral("notificationTitle"));
    title->setFont(textFont(TextRole::bodyStrong));
    texts->addWidget(title);
    auto *message = new ClampedLabel(n.message, 2, card);
    message->setObjectName(QStringLiteral("notificationMessage"));
    message->setFont(textFont(TextRole::small));
    setTextTone(message, TextTone::hint);
    texts->addWidget(message);
    // The text column gets stretch 1, so it takes all the width the icon leaves.
    row->addLayout(texts, 1);
    return card;
}

} // namespace

// Finds the colour by a linear scan over six names, with an exact, case-sensitive match. For
// example, "deepOrange" gives colors::deepOrange, while "DeepOrange", an empty string or any
// unlisted name returns the seed colour.
QColor notificationColor(const QString &accent)
{
    static const std::pair<const char *, QRgb> table[] = {
        {"red", colors::red},   {"orange", colors::orange}, {"deepOrange", colors::deepOrange},
        {"blue", colors::blue}, {"teal", colors::teal},     {"redAccent", colors::redAccent},
    };
    for (const auto &[name, rgb] : table) {
        if (accent == QLatin1String(name))
            return QColor::fromRgba(rgb);
    }
    return QColor::fromRgba(colors::seed);
}

NotificationPopupScreen::NotificationPopupScreen(state::ProviderContainer &container, int unpaidCount,
                                                 int deliveryCount, std::optional<DashboardStats> dashboardStats,
                                                 QWidget *parent)
    : QWidget(parent)
    , _container(container)
    , _notifications(generateNotifications(dashboardStats, unpaidCount, deliveryCount, Clock::now()))
{
    setObjectName(QStringLiteral("notificationPopupScreen"));
    useScreenStyle(this, ScreenStyle::dashboard);
    setAutoFillBackground(true);
    QVBoxLayout *root = barredPage(this, QStringLiteral("Notifications"), true).column;
    // With no reminders the page holds only the empty state, which fills the space, and no scroll
    // area is built.
    if (_notifications.empty()) {
        auto *empty = new EmptyState(QStringLiteral("No new notifications"), QStringLiteral("notifications_off"), this);
        empty->setObjectName(QStringLiteral("noNotifications"));
        root->addWidget(empty, 1);
        return;
    }
    auto *list = new QWidget(this);
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(space::regular, space::regular, space::regular, space::regular);
    column->setSpacing(space::medium);
    for (const AppNotification &n : _notifications) {
        QWidget *card = notificationCard(n, list);
        // The lambda captures the reminder by value, so the detail page gets a copy that does not
        // depend on _notifications. The static_cast holds because notificationCard always returns
        // a ContentButton.
        connect(static_cast<QPushButton *>(card), &QPushButton::clicked, this, [this, n] {
            // Without an enclosing Navigator the click does nothing. The detail page is parented
            // to the navigator that shows it.
            if (Navigator *navigator = Navigator::of(this))
                navigator->push(new NotificationDetailScreen(_container, n, navigator));
        });
        column->addWidget(card);
    }
    // The trailing stretch keeps a short list packed at the top instead of spreading the cards
    // out.
    column->addStretch(1);
    root->addWidget(pageScroll(list), 1);
}

NotificationDetailScreen::NotificationDetailScreen(state::ProviderContainer &container, AppNotification notification,
                                                   QWidget *parent)
    : QWidget(parent)
    , _container(container)
    , _notification(std::move(notification))
{
    setObjectName(QStringLiteral("notificationDetailScreen"));
    useScreenStyle(this, ScreenStyle::dashboard);
    setAutoFillBackground(true);
    QVBoxLayout *root = barredPage(this, QStringLiteral("Notification Details"), true).column;
    auto *page = new QWidget(this);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(space::xlarge, space::xlarge, space::xlarge, space::xlarge);
    column->setSpacing(0);

    auto *head = new QHBoxLayout;
    head->setSpacing(space::regular);
    head->addWidget(iconBox(_notification, iconSize::xlarge, iconSize::feature, page), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(space::tiny);
    auto *title = textLabel(_notification.title, TextRole::title, page);
    title->setObjectName(QStringLiteral("notificationTitle"));
    // The title wraps in full here, unlike the one-line clamp on the list card.
    title->setWordWrap(true);
    texts->addWidget(title);
    // The relative time is computed once, at construction, and the label is not refreshed while
    // the page stays open.
    auto *time = textLabel(relativeTimeText(_notification.time, Clock::now()), TextRole::small, TextTone::hint, page);
    time->setObjectName(QStringLiteral("notificationTime"));
    texts->addWidget(time);
    head->addLayout(texts, 1);
    column->addLayout(head);
    column->addSpacing(space::xlarge);

    auto *card = new QFrame(page);
    card->setObjectName(QStringLiteral("notificationMessageCard"));
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(space::large, space::large, space::large, space::large);
    auto *message = new QLabel(page);
    message->setObjectName(QStringLiteral("notificationMessage"));
    // Rich text is needed for the div's line-height style to take effect. The message is
    // HTML-escaped first, so characters such as < or & in it show literally instead of being read
    // as markup.
    message->setTextFormat(Qt::RichText);
    // A line height of one and a half.
    message->setText(QStringLiteral("<div style=\"line-height:150%\">%1</div>").arg(_notification.message.toHtmlEscaped()));
    message->setFont(textFont(TextRole::bodyLarge));
    message->setWordWrap(true);
    cardLayout->addWidget(message);
    column->addWidget(card);
    column->addSpacing(space::huge);

    auto *view = new PrimaryButton(QStringLiteral("View Details"), page);
    view->setObjectName(QStringLiteral("viewDetailsButton"));
    view->setIconName(QStringLiteral("arrow_forward"));
    view->setOnPressed([this] { viewDetails(); });
    column->addWidget(view);
    column->addStretch(1);
    root->addWidget(pageScroll(page), 1);
}

// With no Navigator the button does nothing. Replacing instead of pushing takes the detail page
// off the stack.
void NotificationDetailScreen::viewDetails()
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        return;
    // Going back from there returns to the list.
    navigator->replace(makeScreen(notificationScreen(_notification.type), _container, ScreenMode::page, navigator));
}

} // namespace qv::ui
