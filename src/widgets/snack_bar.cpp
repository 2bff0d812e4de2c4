/*
 * Shows a transient message bar as a direct child of a window, with only one undismissed bar per
 * window. show closes any bar already showing, builds the label and optional action, starts the
 * dismiss timer, places the bar and raises it. _place sets the width by the floating option, then
 * puts the bar beside an open modal dialog or above any visible widget marked with
 * keepSnackBarsClear. The window's resizes, and the moves and hides of an avoided dialog, trigger
 * another placement through eventFilter. dismiss marks the bar with the "dismissed" property
 * before deleting it later, and current skips bars marked that way.
 */
#include "widgets/snack_bar.h"
#include "widgets/style/scales.h"
#include "widgets/style/theme.h"

#include "widgets/fonts.h"
#include "widgets/modal_overlay.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace qv::ui {

namespace {
std::chrono::milliseconds &durationSetting()
{
    // One value for the whole program: the default of four seconds, read by each bar as it is
    // built.
    static std::chrono::milliseconds duration{4000};
    return duration;
}
} // namespace

std::chrono::milliseconds SnackBar::displayDuration()
{
    return durationSetting();
}

void SnackBar::setDisplayDuration(std::chrono::milliseconds duration)
{
    durationSetting() = duration;
}

SnackBar *SnackBar::show(QWidget *context, const QString &text, const QColor &background,
                         const SnackBarOptions &options)
{
    if (!context)
        return nullptr;
    QWidget *window = context->window();
    // A new bar replaces the visible one in the same window, so bars never stack.
    if (auto *showing = current(window))
        showing->dismiss();
    auto *bar = new SnackBar(window, text, background, options);
    // Placed before it is shown, so it never appears at a default position first.
    bar->_place();
    bar->QWidget::show();
    bar->raise();
    return bar;
}

SnackBar *SnackBar::showError(QWidget *context, const QString &text, bool floating)
{
    // No action label and no callback: the bar shows text only and closes on its timer.
    return show(context, text, QColor::fromRgba(colors::red), {floating, {}, {}});
}

SnackBar *SnackBar::showSuccess(QWidget *context, const QString &text, bool floating)
{
    return show(context, text, QColor::fromRgba(colors::green), {floating, {}, {}});
}

SnackBar *SnackBar::showInfo(QWidget *context, const QString &text, bool floating)
{
    return show(context, text, QColor::fromRgba(colors::blue), {floating, {}, {}});
}

SnackBar *SnackBar::showWarning(QWidget *context, const QString &text, bool floating)
{
    SnackBar *bar = show(context, text, QColor::fromRgba(colors::orange), {floating, {}, {}});
    // White on the orange is hard to read (about 2:1); dark text is over 8:1.
    if (bar)
        setStyleProperty(bar, "lightFill", true);
    return bar;
}

SnackBar *SnackBar::showNeutral(QWidget *context, const QString &text, bool floating)
{
    return show(context, text, QColor::fromRgba(colors::grey), {floating, {}, {}});
}

SnackBar *SnackBar::current(const QWidget *context)
{
    if (!context)
        return nullptr;
    // Direct children only, newest last; a bar already dismissed but not yet deleted is skipped.
    const auto bars = context->window()->findChildren<SnackBar *>(QString(), Qt::FindDirectChildrenOnly);
    for (auto it = bars.rbegin(); it != bars.rend(); ++it) {
        if (!(*it)->property("dismissed").toBool())
            return *it;
    }
    return nullptr;
}

SnackBar::SnackBar(QWidget *window, const QString &text, const QColor &background, const SnackBarOptions &options)
    : QFrame(window)
    , _background(background)
    , _options(options)
    , _label(new QLabel(this))
    , _timer(new QTimer(this))
{
    setObjectName(QStringLiteral("snackBar"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(space::regular, space::mediumLarge, space::small, space::mediumLarge);
    layout->setSpacing(space::small);

    _label->setObjectName(QStringLiteral("snackBarText"));
    // Failures carry the cloud's and the user's words: shown as sent.
    _label->setTextFormat(Qt::PlainText);
    _label->setText(text);
    _label->setWordWrap(true);
    _label->setFont(Fonts::sub(fontSize::body));
    layout->addWidget(_label, 1);

    if (!options.actionLabel.isEmpty()) {
        _action = new QPushButton(options.actionLabel, this);
        _action->setObjectName(QStringLiteral("snackBarAction"));
        _action->setFlat(true);
        _action->setCursor(Qt::PointingHandCursor);
        _action->setFont(Fonts::sub(fontSize::body, QFont::DemiBold));
        connect(_action, &QPushButton::clicked, this, [this] {
            // The callback is copied before dismiss, so it is run from a local copy rather than
            // from the options of a bar already marked for deletion.
            auto onAction = _options.onAction;
            dismiss();
            if (onAction)
                onAction();
        });
        layout->addWidget(_action);
    } else {
        // Without a button, the right side gets extra room to balance the smaller right margin.
        layout->addSpacing(space::small);
    }

    _timer->setSingleShot(true);
    connect(_timer, &QTimer::timeout, this, &SnackBar::dismiss);
    _timer->start(displayDuration());
    // A window resize places the bar again to its new width and bottom.
    window->installEventFilter(this);
}

QString SnackBar::text() const
{
    return _label->text();
}

void SnackBar::setDuration(std::chrono::milliseconds duration)
{
    // Restarts the countdown from now with the new length; the time already shown does not count.
    _timer->start(duration);
}

void SnackBar::dismiss()
{
    // The timer and the action button can both call this; the flag keeps a second call from doing
    // anything.
    if (property("dismissed").toBool())
        return;
    setProperty("dismissed", true);
    hide();
    deleteLater();
}

namespace {

// An open dialog or sheet keeps its fields and buttons: the message stands
// under it, or over it, where the window has room; with no room it shows at
// the top and lets clicks through to the dialog. False when none is open.
bool placeBesideDialog(SnackBar *bar, int x, int width, int height, int margin)
{
    QWidget *window = bar->parentWidget();
    // Only a visible overlay counts, and the bar keeps clear of its content card, not of the whole
    // dimmed overlay.
    ModalOverlay *overlay = ModalOverlay::current(window);
    QWidget *dialog = overlay && overlay->isVisible() ? overlay->content() : nullptr;
    if (!dialog)
        return false;
    // Placed again when the dialog moves or grows, and when it closes.
    dialog->installEventFilter(bar);
    const QRect card(dialog->mapTo(window, QPoint(0, 0)), dialog->size());
    const int gap = space::small;
    const int below = card.y() + card.height() + gap;
    if (below + height <= window->height()) {
        // The max keeps the bar at the window's bottom margin when the card ends higher: window
        // 800, margin 16 and height 48 put it at 736 even if the card ends at 400.
        bar->setGeometry(x, std::max(below, window->height() - margin - height), width, height);
        return true;
    }
    if (card.top() - gap >= height) {
        bar->setGeometry(x, card.top() - gap - height, width, height);
        return true;
    }
    // With no room above or below, it covers the window's top and passes clicks through, so the
    // dialog stays usable underneath.
    bar->setGeometry(x, 0, width, height);
    bar->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    return true;
}

} // namespace

void SnackBar::_place()
{
    QWidget *window = parentWidget();
    const int windowWidth = window->width();
    int width = windowWidth;
    int margin = 0;
    if (_options.floating) {
        margin = 16;
        // A floating bar is at most 640 wide with 16 on each side: a 1000-wide window gives 640 at
        // x = 180, and a 300-wide window gives 268 at x = 16.
        width = std::min(windowWidth - 2 * margin, 640);
    }
    // A window narrower than both margins together would give a negative width.
    width = std::max(width, 0);
    // The height follows the wrapped text at this width, but never less than 48.
    const int height = std::max(48, heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height());
    const int x = _options.floating ? (windowWidth - width) / 2 : 0;
    // Cleared each time because the last case of placeBesideDialog sets it, and a later placement
    // with room must take clicks again.
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    if (placeBesideDialog(this, x, width, height, margin))
        return;
    int bottom = window->height() - margin;
    // Above a fixed bottom bar, never over it.
    const auto floors = window->findChildren<QWidget *>();
    for (const QWidget *floor : floors) {
        // Hidden bars are ignored; with several visible, the bar goes above the highest.
        if (floor->property("snackBarFloor").toBool() && floor->isVisible())
            bottom = std::min(bottom, floor->mapTo(window, QPoint(0, 0)).y() - space::small);
    }
    // Clamped at zero, so a tall bar in a short window starts at the top rather than above it.
    setGeometry(x, std::max(0, bottom - height), width, height);
}

void keepSnackBarsClear(QWidget *widget)
{
    widget->setProperty("snackBarFloor", true);
}

bool SnackBar::eventFilter(QObject *watched, QEvent *event)
{
    // The window, and an open dialog the bar keeps clear of.
    const bool dialog = watched != parentWidget();
    if (event->type() == QEvent::Resize
        || (dialog && (event->type() == QEvent::Move || event->type() == QEvent::Hide)))
        _place();
    // Events always go on to their target; the bar only reacts to them.
    return false;
}

void SnackBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Only a floating bar has rounded corners; a full-width one is a plain strip.
    const qreal radius = _options.floating ? 8 : 0;
    path.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(path, _background);
}

} // namespace qv::ui
