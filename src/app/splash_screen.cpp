/*
 * Draws the first picture of the program: a painted, looping washing machine over a vertical
 * gradient, the name and two smaller lines in a centred scrolling column, and a hint overlaid near
 * the bottom. A single-shot timer runs showHint after the delay, which builds the hint and fades
 * it in; until then tap ignores input. Left clicks and the Space, Return and Enter keys all lead
 * to tap, which runs the start callback.
 */
#include "app/splash_screen.h"

#include "widgets/style/palette.h"
#include "widgets/fonts.h"
#include "widgets/text_roles.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace qv::ui {

namespace {

QColor hintColor(const QWidget *widget, qreal opacity)
{
    // The window colour decides the tone: lightness under 128 counts as dark and gives white at 60
    // %, otherwise black at 54 %, both scaled by opacity; e.g. light with opacity 0.7 gives black
    // at about 38 %.
    const bool dark = widget->palette().color(QPalette::Window).lightness() < 128;
    QColor c = dark ? QColor(255, 255, 255) : QColor(0, 0, 0);
    c.setAlphaF(float((dark ? 0.60 : 0.54) * opacity));
    return c;
}

// The labels draw in the window's text colour; these in a softer one. A
// palette, not a style sheet of their own: one per label made the splash,
// the first picture, take several milliseconds longer.
void setTextColour(QLabel *label, const QColor &colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

} // namespace

// ---- LaundryAnimation ----

LaundryAnimation::LaundryAnimation(QWidget *parent)
    : QWidget(parent)
    , _controller(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("splashAnimation"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    _controller->setStartValue(0.0);
    _controller->setEndValue(1.0);
    _controller->setDuration(loopMs);
    // A loop count of -1 repeats without end; each value change from 0 to 1 over one loop triggers
    // a repaint.
    _controller->setLoopCount(-1);
    connect(_controller, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void LaundryAnimation::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Started on show and stopped on hide, so the animation runs only while the widget is visible.
    _controller->start();
}

void LaundryAnimation::hideEvent(QHideEvent *event)
{
    _controller->stop();
    QWidget::hideEvent(event);
}

void LaundryAnimation::paintEvent(QPaintEvent *)
{
    // t is the place in the loop, 0 to 1; every motion below makes a whole number of cycles of it,
    // so the loop joins without a jump.
    const qreal t = _controller->currentValue().toReal();
    const qreal side = std::min(width(), height());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawing happens in a 100 by 100 unit square centred in the widget; e.g. 400 by 300 gives
    // side 300, a shift of 50 to the right and a scale of 3.
    p.translate((width() - side) / 2, (height() - side) / 2);
    p.scale(side / 100.0, side / 100.0);

    const QColor primary = QColor::fromRgba(colors::primary);
    const QColor body = primary.lighter(185);
    const QColor panel = primary.lighter(160);

    // A soft shadow and the machine's body.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 28));
    p.drawEllipse(QRectF(22, 90, 56, 6));
    // Four bobs of 0.6 units per loop; the shadow is drawn before the shift so it stays put.
    const qreal bounce = std::sin(t * 8 * M_PI) * 0.6;
    p.translate(0, bounce);
    QPainterPath shell;
    shell.addRoundedRect(QRectF(20, 10, 60, 80), 9, 9);
    p.setBrush(body);
    p.drawPath(shell);
    p.setBrush(panel);
    p.drawRoundedRect(QRectF(20, 10, 60, 16), 9, 9);
    // The plain rectangle covers the panel's lower rounded corners, so only its top edge stays
    // rounded.
    p.drawRect(QRectF(20, 18, 60, 8));
    p.setBrush(primary);
    p.drawEllipse(QRectF(27, 14, 7, 7));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(48, 15.5, 24, 4), 2, 2);
    // A blinking light.
    p.setBrush(std::fmod(t * 4, 1.0) < 0.5 ? QColor(0xFF2ECC71) : QColor(0xFF27AE60).darker(130));
    p.drawEllipse(QRectF(38, 15.5, 4, 4));

    // The door and the drum with water sloshing and clothes turning.
    const QPointF centre(50, 57);
    p.setBrush(Qt::white);
    p.drawEllipse(centre, 25, 25);
    p.setBrush(primary.lighter(120));
    p.drawEllipse(centre, 21.5, 21.5);
    QPainterPath drum;
    drum.addEllipse(centre, 19, 19);
    p.save();
    // Everything up to the matching restore is clipped to the drum circle of radius 19.
    p.setClipPath(drum);
    p.fillRect(QRectF(25, 32, 50, 50), QColor(0xFFEAF3FC));
    QPainterPath water;
    const qreal level = 60;
    water.moveTo(25, 82);
    // 26 points, one every 2 units: a wave of 1.5 cycles across the drum that travels two cycles
    // per loop, plus a rise and fall of 1.5 units once per loop around level 60.
    for (int x = 0; x <= 50; x += 2) {
        const qreal y = level + 3.2 * std::sin((x / 50.0) * 2 * M_PI * 1.5 + t * 2 * M_PI * 2)
            + 1.5 * std::sin(t * 2 * M_PI);
        water.lineTo(25 + x, y);
    }
    // Closing down to y 82 fills everything under the wave; the clip trims it to the drum.
    water.lineTo(75, 82);
    water.closeSubpath();
    p.fillPath(water, primary.lighter(135));
    const QColor clothes[] = {QColor(0xFFF39C12), QColor(0xFFE74C3C), QColor(0xFF9B59B6)};
    for (int i = 0; i < 3; ++i) {
        // Three pieces 120 degrees apart on a circle of radius 10, turning once per loop and
        // rotated to follow their path.
        const qreal angle = (t + i / 3.0) * 2 * M_PI;
        const QPointF at = centre + QPointF(std::cos(angle) * 10, std::sin(angle) * 10);
        p.save();
        p.translate(at);
        p.rotate(angle * 180 / M_PI + 45);
        p.setBrush(clothes[i]);
        p.drawRoundedRect(QRectF(-5, -3.5, 10, 7), 2, 2);
        p.restore();
    }
    // Bubbles rising.
    p.setBrush(QColor(255, 255, 255, 200));
    for (int i = 0; i < 5; ++i) {
        // Each bubble rises from y 74 to 42 twice per loop, 0.21 of a cycle behind the one before,
        // 7 units apart with a wobble of 1.5 and radii 1.2, 1.8, 2.4, 1.2, 1.8.
        const qreal phase = std::fmod(t * 2 + i * 0.21, 1.0);
        const qreal x = 36 + i * 7 + std::sin(phase * 2 * M_PI + i) * 1.5;
        const qreal y = 74 - phase * 32;
        const qreal r = 1.2 + (i % 3) * 0.6;
        p.drawEllipse(QPointF(x, y), r, r);
    }
    // Ends the clip so the glint can be drawn over the drum's edge.
    p.restore();
    // A glint on the glass.
    QPen glint(QColor(255, 255, 255, 170), 2.2);
    glint.setCapStyle(Qt::RoundCap);
    p.setPen(glint);
    p.setBrush(Qt::NoBrush);
    // Angles are in sixteenths of a degree: an arc from 100 to 150 degrees, on the upper left of
    // the glass.
    p.drawArc(QRectF(36, 43, 28, 28), 100 * 16, 50 * 16);
}

// ---- SplashScreen ----

SplashScreen::SplashScreen(std::function<void()> onStart, std::chrono::milliseconds hintDelay, QWidget *parent)
    : QWidget(parent)
    , _onStart(std::move(onStart))
    , _hintTimer(new QTimer(this))
    , _animation(new LaundryAnimation)
    , _hint(new QWidget(this))
    , _hintOpacity(new QGraphicsOpacityEffect(_hint))
    , _hintFade(new QPropertyAnimation(_hintOpacity, "opacity", this))
{
    setObjectName(QStringLiteral("splashScreen"));
    // Strong focus lets the splash receive the keys handled in keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);

    // The upper part scrolls when the window is too short.
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("splashScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport and content are left unfilled so the gradient from paintEvent shows through.
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setFocusPolicy(Qt::NoFocus);

    auto *content = new QWidget;
    content->setAttribute(Qt::WA_TranslucentBackground);
    auto *column = new QVBoxLayout(content);
    // The 96 at the bottom keeps the text clear of the hint overlaid near the bottom edge.
    column->setContentsMargins(24, 24, 24, 96);
    column->setSpacing(0);
    column->addStretch(1);
    column->addWidget(_animation, 0, Qt::AlignHCenter);
    column->addSpacing(24);

    auto *title = new QLabel(QStringLiteral("Quorvane"), content);
    title->setObjectName(QStringLiteral("splashTitle"));
    QFont titleFont = Fonts::head(32, QFont::Bold);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    column->addSpacing(8);

    auto *subtitle = new QLabel(QStringLiteral("Offline Laundry Management"), content);
    subtitle->setObjectName(QStringLiteral("splashSubtitle"));
    QFont subtitleFont = Fonts::sub(16);
    subtitleFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    subtitle->setFont(subtitleFont);
    subtitle->setAlignment(Qt::AlignCenter);
    setTextColour(subtitle, hintColor(this, 1.0));
    column->addWidget(subtitle);
    column->addSpacing(6);

    auto *credit = new QLabel(QStringLiteral("by Hollenby"), content);
    credit->setObjectName(QStringLiteral("splashCredit"));
    QFont creditFont = Fonts::sub(14);
    creditFont.setItalic(true);
    credit->setFont(creditFont);
    credit->setAlignment(Qt::AlignCenter);
    setTextColour(credit, hintColor(this, 0.7));
    column->addWidget(credit);
    column->addStretch(1);

    auto *limit = new QWidget;
    limit->setAttribute(Qt::WA_TranslucentBackground);
    auto *limitLayout = new QHBoxLayout(limit);
    limitLayout->setContentsMargins(0, 0, 0, 0);
    limitLayout->addStretch(1);
    // Capped at 600 between two stretches, the column stays centred on wide windows and fills
    // narrow ones.
    content->setMaximumWidth(600);
    limitLayout->addWidget(content, 100);
    limitLayout->addStretch(1);
    scroll->setWidget(limit);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);

    // The hint, 40 above the bottom edge, invisible until it fades in.
    _hint->setObjectName(QStringLiteral("splashHint"));
    // The hint has no place in a layout: it is a child of the screen that layoutAnimation moves,
    // and it lets clicks through to the screen.
    _hint->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *hintLayout = new QHBoxLayout(_hint);
    hintLayout->setContentsMargins(0, 0, 0, 0);
    hintLayout->setSpacing(8);
    _hintOpacity->setOpacity(0.0);
    _hint->setGraphicsEffect(_hintOpacity);
    _hint->adjustSize();
    _hint->raise();

    _hintFade->setDuration(500);
    _hintFade->setStartValue(0.0);
    _hintFade->setEndValue(1.0);
    _hintFade->setEasingCurve(QEasingCurve::InCubic);

    _hintTimer->setSingleShot(true);
    connect(_hintTimer, &QTimer::timeout, this, &SplashScreen::showHint);
    // Single shot: showHint runs once, hintDelay after construction.
    _hintTimer->start(hintDelay);
    layoutAnimation();
    // Taps count only after the hint, so the fonts are open before any screen.
    openCommonFontsInTurns(this);
}

void SplashScreen::fillHint()
{
    auto *touch = new QLabel(_hint);
    // Icon and text use the hint colour at 0.8, so on a light window black at about 43 %.
    touch->setPixmap(materialIconPixmap(QStringLiteral("touch_app"), hintColor(this, 0.8), 20, devicePixelRatioF()));
    auto *hintText = new QLabel(QStringLiteral("Tap anywhere to start"), _hint);
    hintText->setObjectName(QStringLiteral("splashHintText"));
    hintText->setFont(Fonts::sub(16, QFont::DemiBold));
    setTextColour(hintText, hintColor(this, 0.8));
    _hint->layout()->addWidget(touch);
    _hint->layout()->addWidget(hintText);
    // Shown now, so the hint is sized with them.
    touch->show();
    hintText->show();
    layoutAnimation();
}

void SplashScreen::showHint()
{
    if (_showHint)
        return;
    _showHint = true;
    // Made only now: its face and icon are not in the first picture, which
    // comes sooner without them.
    fillHint();
    _hintFade->start();
    update();
}

void SplashScreen::tap()
{
    // Taps before the hint shows do nothing.
    if (!_showHint || !_onStart)
        return;
    // A local copy is run, so the callable stays alive even if running it leads to this screen
    // being replaced and deleted.
    auto onStart = _onStart;
    onStart();
}

void SplashScreen::mousePressEvent(QMouseEvent *event)
{
    // Only a left-button press arms a tap; the press is accepted either way so it does not travel
    // to the parent.
    _pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void SplashScreen::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // exchange clears the flag on every release; a tap needs both an armed press and a left
    // release.
    if (std::exchange(_pressed, false) && event->button() == Qt::LeftButton)
        tap();
}

void SplashScreen::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // These keys count as a tap; every other key goes on to the base class.
        event->accept();
        tap();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void SplashScreen::layoutAnimation()
{
    // A square of 0.7 x the window width, at most 400.
    const int side = std::clamp(int(width() * 0.7), 80, 400);
    _animation->setFixedSize(side, side);
    // Re-sized first, since fillHint adds its labels after construction, then centred with its
    // bottom 40 above the window's.
    _hint->adjustSize();
    _hint->move((width() - _hint->width()) / 2, height() - 40 - _hint->height());
}

void SplashScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutAnimation();
}

void SplashScreen::paintEvent(QPaintEvent *)
{
    // From the page background at the top to the primary colour at 5 %.
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, palette().color(QPalette::Window));
    QColor bottom = palette().color(QPalette::Window);
    const QColor primary = QColor::fromRgba(colors::primary);
    // Each channel mixes 95 % of the window colour with 5 % of the primary; on a white window a
    // channel becomes 0.95 plus 0.05 of the primary's.
    bottom = QColor::fromRgbF(bottom.redF() * 0.95f + primary.redF() * 0.05f,
                              bottom.greenF() * 0.95f + primary.greenF() * 0.05f,
                              bottom.blueF() * 0.95f + primary.blueF() * 0.05f);
    gradient.setColorAt(1, bottom);
    painter.fillRect(rect(), gradient);
}

} // namespace qv::ui
