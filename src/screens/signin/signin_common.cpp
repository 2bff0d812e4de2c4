/*
 * Paints the sign-in backdrop and frosted card, builds vertically scrolling pages, and reports
 * errors in a snack bar. signInCentredScroll centres a card in a padded viewport and hands it to
 * signInScroll, which reserves room at the bottom for a snack bar. showSignInError then uses that
 * room, scrolling a chosen control above the bar through scrollClearOf.
 */
#include "screens/signin/signin_common.h"

#include "widgets/style/palette.h"
#include "widgets/snack_bar.h"
#include "widgets/style/scales.h"

#include <QBoxLayout>
#include <QLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>

namespace qv::ui {

namespace {

// A floating snack bar's height with its margin, and a little air.
constexpr int kSnackRoom = 96;

} // namespace

void paintSignInBackground(QPainter &painter, const QRect &rect)
{
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    gradient.setColorAt(0.0, colors::withAlpha(colors::signInGradientStart, 0.85));
    gradient.setColorAt(0.5, colors::withAlpha(colors::signInGradientMiddle, 0.85));
    gradient.setColorAt(1.0, colors::withAlpha(colors::signInGradientEnd, 0.85));
    // The underlay goes first because the gradient is 85% opaque, so the gradient blends over the
    // underlay and not over whatever was painted before.
    painter.fillRect(rect, QColor::fromRgba(colors::signInUnderlay));
    painter.fillRect(rect, gradient);
}

GlassCard::GlassCard(qreal whiteness, QWidget *parent)
    : QWidget(parent)
    , _whiteness(whiteness)
{
    setAttribute(Qt::WA_StyledBackground, false);
}

void GlassCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset keeps the 1-pixel stroke, which is centred on the path, from being
    // clipped at the widget's edges.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius::xlarge, radius::xlarge);
    painter.fillPath(path, colors::withAlpha(colors::white, _whiteness));
    // The outline is 0.15 more opaque than the fill, capped at 1: whiteness 0.16 gives 0.31, and
    // 0.9 gives 1.0.
    painter.strokePath(path, QPen(colors::withAlpha(colors::white, std::min(1.0, _whiteness + 0.15)), 1));
}

QScrollArea *signInScroll(QWidget *content)
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("signInScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QMargins margins = content->contentsMargins();
    if (auto *layout = content->layout()) {
        margins = layout->contentsMargins();
        // Only a content with a layout gets this. Its bottom margin is raised, never lowered: 24
        // becomes 96, and 120 stays 120.
        margins.setBottom(std::max(margins.bottom(), kSnackRoom));
        layout->setContentsMargins(margins);
    }
    scroll->setWidget(content);
    return scroll;
}

QScrollArea *signInCentredScroll(QWidget *card, int maxWidth)
{
    auto *viewport = new QWidget;
    auto *layout = new QVBoxLayout(viewport);
    layout->setContentsMargins(space::regular, space::xlarge, space::regular, space::xlarge);
    auto *row = new QHBoxLayout;
    card->setMaximumWidth(maxWidth);
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The card has stretch 1 and the spacers 0, so the card grows to maxWidth and the spacers
    // share what is left, which centres it.
    row->addStretch(0);
    row->addWidget(card, 1);
    row->addStretch(0);
    layout->addLayout(row);
    layout->addStretch(1);
    return signInScroll(viewport);
}

namespace {

// Scrolls the page that holds `control` so that the snack bar does not
// cover it.
void scrollClearOf(QWidget *control, SnackBar *bar)
{
    if (!control || !bar || !control->isVisible() || !bar->isVisible())
        return;
    QScrollArea *scroll = nullptr;
    for (QWidget *up = control->parentWidget(); up && !scroll; up = up->parentWidget())
        scroll = qobject_cast<QScrollArea *>(up);
    if (!scroll || !scroll->widget())
        return;
    QWidget *window = bar->parentWidget();
    const QRect place(control->mapTo(window, QPoint(0, 0)), control->size());
    // Both rectangles are in the bar's parent's coordinates, with an 8-pixel gap kept. A control
    // ending at y 500 under a bar starting at 480 gives 28, so the page scrolls 28 further, up to
    // the scroll bar's maximum.
    const int overlap = place.bottom() + 8 - bar->geometry().top();
    if (overlap <= 0)
        return;
    QScrollBar *vertical = scroll->verticalScrollBar();
    vertical->setValue(vertical->value() + overlap);
}

} // namespace

void showSignInError(QWidget *context, const QString &text, QWidget *keepClear)
{
    SnackBar *bar = SnackBar::showError(context, text, true);
    if (!bar || !keepClear)
        return;
    // Once the page has laid out what the same press changed (error texts
    // under the fields move the controls down).
    QPointer<QWidget> control(keepClear);
    QPointer<SnackBar> shown(bar);
    // The bar is the timers' context, so they are dropped along with it. The second run finds no
    // overlap if the first one already cleared it.
    for (const int delay : {0, 50})
        QTimer::singleShot(delay, bar, [control, shown] { scrollClearOf(control, shown); });
}

QString offlineShopExistsNote()
{
    return QStringLiteral("This computer already has an offline shop. Sign in with your PIN.");
}

QCoro::Task<> runDetached(QCoro::Task<> task)
{
    // Every exception is swallowed here, so none escapes a coroutine that nobody awaits.
    try {
        co_await task;
    } catch (...) {
    }
}

} // namespace qv::ui
