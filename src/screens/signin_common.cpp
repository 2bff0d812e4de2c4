/*
 * Paints the sign-in backdrop and the frosted card, shows sign-in errors as a snack bar, and runs
 * tasks that nobody awaits.
 */
#include "screens/signin_common.h"

#include "widgets/app_colors.h"
#include "widgets/snack_bar.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace qv::ui {

void paintSignInBackground(QPainter &painter, const QRect &rect)
{
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    gradient.setColorAt(0.0, colors::withAlpha(0xFF2C3E50, 0.85));
    gradient.setColorAt(0.5, colors::withAlpha(0xFF1A5276, 0.85));
    gradient.setColorAt(1.0, colors::withAlpha(0xFF007AFF, 0.85));
    // The opaque underlay goes first, and the 85%-opaque gradient then blends over it.
    painter.fillRect(rect, QColor(0x1A, 0x2A, 0x3A));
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
    // The half-pixel inset keeps the 1-pixel stroke, centred on the path, inside the widget. 24 is
    // the corner radius.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 24, 24);
    painter.fillPath(path, colors::withAlpha(colors::white, _whiteness));
    painter.strokePath(path, QPen(colors::withAlpha(colors::white, std::min(1.0, _whiteness + 0.15)), 1));
}

void showSignInError(QWidget *context, const QString &text)
{
    SnackBar::showError(context, text, true);
}

QCoro::Task<> runDetached(QCoro::Task<> task)
{
    // Every exception is swallowed, so none leaves the detached coroutine.
    try {
        co_await task;
    } catch (...) {
    }
}

} // namespace qv::ui
