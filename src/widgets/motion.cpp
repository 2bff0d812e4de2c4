/*
 * Short animations for widgets, all turned off at once by one process-wide switch. fadeOut and
 * popIn both lay a MotionPicture, a still grab of a widget painted at an animated opacity and
 * scale, over or around the live widget, and delete it when their animation ends. fadeOut lets the
 * live change happen underneath while the old look fades away. popIn keeps the live card invisible
 * until its picture has grown in. SlideBox opens and closes its content by animating a reveal
 * fraction that scales its height hint, while the content keeps its full height at the top and is
 * cut off below.
 */
#include "widgets/motion.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPropertyAnimation>
#include <QParallelAnimationGroup>

#include <cmath>

namespace qv::ui {

namespace {
bool &motionFlag()
{
    // One flag for the whole process, not per window; motion starts on.
    static bool enabled = true;
    return enabled;
}
} // namespace

bool motionEnabled()
{
    return motionFlag();
}

void setMotionEnabled(bool enabled)
{
    motionFlag() = enabled;
}

// ---- MotionPicture ----

MotionPicture::MotionPicture(const QPixmap &picture, QWidget *parent)
    : QWidget(parent)
    , _picture(picture)
{
    setObjectName(QStringLiteral("motionPicture"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

void MotionPicture::setOpacity(qreal opacity)
{
    _opacity = opacity;
    update();
}

void MotionPicture::setScale(qreal scale)
{
    _scale = scale;
    update();
}

void MotionPicture::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setOpacity(std::clamp(_opacity, 0.0, 1.0));
    painter.setRenderHint(QPainter::SmoothPixmapTransform, _scale != 1.0);
    // The grab is in device pixels, so dividing by its ratio gives its size in widget units: a
    // grab of a 100×50 widget at ratio 2 is 200×100 pixels and is drawn as 100×50.
    const QSizeF logical = QSizeF(_picture.size()) / _picture.devicePixelRatio();
    const QPointF centre = QRectF(rect()).center();
    // Scaling is about the widget's centre, so the picture grows and shrinks from its middle.
    painter.translate(centre);
    painter.scale(_scale, _scale);
    painter.drawPixmap(QPointF(-logical.width() / 2, -logical.height() / 2), _picture);
}

// ---- animations ----

QAbstractAnimation *fadeOut(QWidget *target, const std::function<void()> &change, int ms, const QString &name)
{
    // In these cases the change is applied at once and null is returned, so a caller can treat
    // null as already done.
    if (!motionEnabled() || ms <= 0 || !target || !target->isVisible()) {
        change();
        return nullptr;
    }
    // One fade at a time: a newer change starts from what shows now.
    for (MotionPicture *old : target->findChildren<MotionPicture *>(QString(), Qt::FindDirectChildrenOnly))
        delete old;
    // The grab is taken before `change` runs, so the picture shows the old look.
    auto *picture = new MotionPicture(target->grab(), target);
    picture->setGeometry(target->rect());
    picture->show();
    picture->raise();
    change();
    // Raised again because `change` may have added children above the picture.
    picture->raise();
    auto *fade = new QPropertyAnimation(picture, "opacity", picture);
    fade->setObjectName(name);
    fade->setDuration(ms);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    fade->setEasingCurve(QEasingCurve::InOutQuad);
    // The animation is a child of the picture, so deleting the picture also removes the animation.
    QObject::connect(fade, &QAbstractAnimation::finished, picture, &QObject::deleteLater);
    fade->start();
    return fade;
}

QAbstractAnimation *popIn(QWidget *target, int ms, const QString &name)
{
    QWidget *host = target ? target->parentWidget() : nullptr;
    if (!motionEnabled() || ms <= 0 || !host || !target->isVisible())
        return nullptr;
    // The overshoot draws a little past the card's own rectangle.
    const QRect area = target->geometry().adjusted(-target->width() / 10, -target->height() / 10,
                                                   target->width() / 10, target->height() / 10);
    // The area is a tenth of the card's size larger on each side and centred on it: a 200×100 card
    // gets a 240×120 picture. At scale 1.0 the grab covers exactly the card.
    auto *picture = new MotionPicture(target->grab(), host);
    picture->setGeometry(area);
    picture->setOpacity(0.0);
    picture->setScale(0.8);
    picture->show();
    picture->raise();
    // The live card takes input from the start but is drawn only when the
    // picture has done its work.
    auto *hidden = new QGraphicsOpacityEffect(target);
    hidden->setOpacity(0.0);
    target->setGraphicsEffect(hidden);

    // The group and both animations belong to the picture and go with it.
    auto *group = new QParallelAnimationGroup(picture);
    group->setObjectName(name);
    auto *grow = new QPropertyAnimation(picture, "scale", group);
    grow->setDuration(ms);
    grow->setStartValue(0.8);
    grow->setEndValue(1.0);
    grow->setEasingCurve(QEasingCurve::OutBack);
    auto *fade = new QPropertyAnimation(picture, "opacity", group);
    fade->setDuration(ms);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    group->addAnimation(grow);
    group->addAnimation(fade);
    QPointer<QWidget> card(target);
    // The card may be gone by the end; the picture is deleted either way.
    QObject::connect(group, &QAbstractAnimation::finished, picture, [picture, card] {
        if (card)
            card->setGraphicsEffect(nullptr);
        picture->deleteLater();
    });
    group->start();
    return group;
}

// ---- SlideBox ----

SlideBox::SlideBox(QWidget *content, QWidget *parent)
    : QWidget(parent)
    , _content(content)
{
    _content->setParent(this);
    _content->show();
    // A fixed vertical policy makes the box's height follow its hint, which `reveal` scales.
    setSizePolicy(_content->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
}

void SlideBox::setOpen(bool open, int ms)
{
    // Already in that state with nothing moving: nothing to do.
    if (_open == open && !_slide)
        return;
    if (_slide) {
        // A slide already heading the same way is left to run. One heading the other way is
        // stopped and replaced, so the new slide starts from the current reveal.
        if (_open == open)
            return;
        _slide->stop();
        delete _slide;
    }
    _open = open;
    // Without a visible parent the box jumps straight to its end state.
    const bool animate = motionEnabled() && ms > 0 && parentWidget() && parentWidget()->isVisible();
    if (!animate) {
        _content->setVisible(open);
        setVisible(open);
        setReveal(open ? 1.0 : 0.0);
        return;
    }
    if (open) {
        // A hidden box opens from zero height rather than from its last reveal.
        if (!isVisible())
            setReveal(0.0);
        _content->show();
        show();
    }
    auto *slide = new QPropertyAnimation(this, "reveal", this);
    slide->setObjectName(QStringLiteral("slide"));
    slide->setDuration(ms);
    slide->setStartValue(_reveal);
    slide->setEndValue(open ? 1.0 : 0.0);
    slide->setEasingCurve(QEasingCurve::InOutCubic);
    connect(slide, &QAbstractAnimation::finished, this, [this, slide] {
        // A closed box hides both itself and its content once the slide ends.
        if (!_open) {
            _content->hide();
            hide();
        }
        slide->deleteLater();
    });
    _slide = slide;
    slide->start();
}

QAbstractAnimation *SlideBox::slide() const
{
    return _slide;
}

void SlideBox::setReveal(qreal reveal)
{
    _reveal = std::clamp(reveal, 0.0, 1.0);
    updateGeometry();
    placeContent();
}

int SlideBox::contentHeight(int width) const
{
    if (_content->hasHeightForWidth())
        return _content->heightForWidth(width);
    return _content->sizeHint().height();
}

QSize SlideBox::sizeHint() const
{
    const QSize hint = _content->sizeHint();
    // For example, a content hint of 120 px at reveal 0.25 gives 30 px.
    return {hint.width(), int(std::lround(hint.height() * _reveal))};
}

QSize SlideBox::minimumSizeHint() const
{
    return {_content->minimumSizeHint().width(), sizeHint().height()};
}

bool SlideBox::hasHeightForWidth() const
{
    return _content->hasHeightForWidth();
}

int SlideBox::heightForWidth(int width) const
{
    return int(std::lround(contentHeight(width) * _reveal));
}

bool SlideBox::event(QEvent *event)
{
    // The content's rows changed: follow its new height.
    if (event->type() == QEvent::LayoutRequest) {
        // The content's layout changed, so its height hint may have changed; the box asks its own
        // layout for room again and resizes the content.
        updateGeometry();
        placeContent();
    }
    return QWidget::event(event);
}

void SlideBox::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeContent();
}

void SlideBox::placeContent()
{
    // Full height always; the box shows its top part.
    _content->setGeometry(0, 0, width(), std::max(contentHeight(width()), height()));
}

} // namespace qv::ui
