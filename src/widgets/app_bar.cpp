/*
 * Builds the bar at the top of each page: an optional back button, a title label that stretches to
 * take the free width, and icon actions added after it on the right. The back button either emits
 * backRequested or, when nothing listens to that signal, pops the page's navigator. paintEvent
 * fills the bar according to the chosen tone. barredPage stacks a new bar above the page's body
 * column.
 */
#include "widgets/app_bar.h"

#include "widgets/elided_label.h"
#include "widgets/style/scales.h"

#include "widgets/style/palette.h"
#include "widgets/fonts.h"
#include "widgets/navigator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMetaMethod>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv::ui {

namespace {
QToolButton *iconButton(const QString &iconName, const QString &toolTip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    // White 24-pixel icons, drawn to sit on the bar's coloured fill.
    button->setIcon(materialIcon(iconName, Qt::white, 24));
    button->setIconSize(QSize(24, 24));
    button->setToolTip(toolTip);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoRaise(true);
    return button;
}
} // namespace

AppBar::AppBar(const QString &title, QWidget *parent)
    : QWidget(parent)
    , _layout(new QHBoxLayout(this))
    , _back(iconButton(QStringLiteral("arrow_back"), QStringLiteral("Back"), this))
    , _title(new ElidedLabel(title, this))
{
    setObjectName(QStringLiteral("appBar"));
    setProperty("appBar", true);
    setFixedHeight(56);
    _layout->setContentsMargins(space::small, 0, space::small, 0);
    _layout->setSpacing(space::tiny);

    _back->setObjectName(QStringLiteral("appBarBack"));
    _back->hide();
    connect(_back, &QToolButton::clicked, this, [this] {
        // Any connection to backRequested takes over the back action completely, so the navigator
        // is popped only when no one listens.
        if (isSignalConnected(QMetaMethod::fromSignal(&AppBar::backRequested))) {
            Q_EMIT backRequested();
            return;
        }
        if (auto *navigator = Navigator::of(this))
            navigator->pop();
    });
    _layout->addWidget(_back);

    _title->setObjectName(QStringLiteral("appBarTitle"));
    _title->setFont(Fonts::head(fontSize::heading, QFont::Bold));
    // The stretch factor of 1 lets the title take all the free width, which pushes the action
    // buttons added later to the right edge.
    _layout->addWidget(_title, 1);
}

QString AppBar::title() const
{
    return _title->text();
}

void AppBar::setTitle(const QString &title)
{
    // The cast relies on the constructor having made _title an ElidedLabel.
    static_cast<ElidedLabel *>(_title)->setFullText(title);
}

void AppBar::setShowBack(bool show)
{
    _back->setVisible(show);
}

QToolButton *AppBar::addAction(const QString &iconName, const QString &toolTip, std::function<void()> onPressed)
{
    auto *button = iconButton(iconName, toolTip, this);
    // The callback is moved into the lambda, and an empty std::function is simply ignored on
    // click.
    connect(button, &QToolButton::clicked, this, [onPressed = std::move(onPressed)] {
        if (onPressed)
            onPressed();
    });
    _layout->addWidget(button);
    return button;
}

void AppBar::setTone(Tone tone)
{
    _tone = tone;
    update();
}

void AppBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    switch (_tone) {
    case Tone::black:
        painter.fillRect(rect(), palette().color(QPalette::Window));
        // The window colour is painted first so that the 222/255 (about 87 %) black blends over it
        // and not over whatever lies beneath the bar.
        painter.fillRect(rect(), QColor(0, 0, 0, 222));
        return;
    case Tone::primary:
        painter.fillRect(rect(), QColor::fromRgba(colors::primary));
        return;
    case Tone::redAccent:
        painter.fillRect(rect(), QColor::fromRgba(colors::redAccent));
        return;
    case Tone::themed:
        break;
    }
    // A window colour with lightness below 128 counts as the dark theme and gets the card colour.
    // Otherwise the bar uses the primary colour.
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    painter.fillRect(rect(), QColor::fromRgba(dark ? colors::cardDark : colors::primary));
}

BarredPage barredPage(QWidget *page, const QString &title, bool back)
{
    auto *column = new QVBoxLayout(page);
    // No margins or spacing, so the bar sits flush against the page's edges and the body.
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new AppBar(title, page);
    bar->setShowBack(back);
    column->addWidget(bar);
    return {column, bar};
}

} // namespace qv::ui
