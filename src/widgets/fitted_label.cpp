/*
 * Shrinks the font of a one-line label from a base font toward a floor until its text fits the
 * width it is given, and leaves the rest to the eliding base class when even the floor is too
 * wide. fit() runs after each text change, floor change and resize; resizeEvent calls it before
 * the base class handles the resize, so that handling sees the chosen font. Size hints are
 * measured in the base font, so the label asks for the same room whatever size it shows.
 * Word-wrapped, painting and hints go to plain QLabel instead.
 */
#include "widgets/fitted_label.h"

#include <QFontMetrics>

#include <algorithm>
#include <cmath>

namespace qv::ui {

FittedLabel::FittedLabel(const QString &text, const QFont &font, QWidget *parent)
    : ElidedLabel(text, parent)
    , _base(font)
{
    // Given its text's room where a row has it, as a plain label.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setFont(font);
}

void FittedLabel::setText(const QString &text)
{
    // Unchanged text returns at once, with no refit.
    if (text == this->text())
        return;
    ElidedLabel::setFullText(text);
    fit();
}

void FittedLabel::setSmallestPixelSize(int pixels)
{
    _smallest = pixels;
    fit();
}

QSize FittedLabel::minimumSizeHint() const
{
    if (wordWrap())
        return QLabel::minimumSizeHint();
    const QMargins m = contentsMargins();
    // A width of 0 lets the label be squeezed to any width. The height comes from the base font,
    // so the row does not shrink along with the font.
    return {0, QFontMetrics(_base).height() + m.top() + m.bottom()};
}

QSize FittedLabel::sizeHint() const
{
    if (wordWrap())
        return QLabel::sizeHint();
    const QMargins m = contentsMargins();
    const QFontMetrics metrics(_base);
    return {metrics.horizontalAdvance(text()) + 2 + m.left() + m.right(), metrics.height() + m.top() + m.bottom()};
}

QString FittedLabel::shownText() const
{
    return wordWrap() ? text() : ElidedLabel::shownText();
}

void FittedLabel::paintEvent(QPaintEvent *event)
{
    if (wordWrap())
        QLabel::paintEvent(event);
    else
        ElidedLabel::paintEvent(event);
}

void FittedLabel::resizeEvent(QResizeEvent *event)
{
    fit();
    ElidedLabel::resizeEvent(event);
}

void FittedLabel::fit()
{
    QFont font = _base;
    const int room = contentsRect().width();
    // Measured in the base font rather than the current one, so a label that widens again grows
    // back to its base size.
    const int need = QFontMetrics(_base).horizontalAdvance(text());
    // With a 20 px base, 150 px of room and a 300 px need, the first guess is floor(20 * 150 /
    // 300) = 10 px; the loop then steps down while the text is still too wide. A font set in
    // points has a pixelSize() of -1 and is never shrunk.
    if (room > 0 && need > room && font.pixelSize() > _smallest) {
        // A first guess in proportion, then whole pixels down until it fits.
        int size = std::max(_smallest, int(std::floor(font.pixelSize() * double(room) / need)));
        font.setPixelSize(size);
        while (size > _smallest && QFontMetrics(font).horizontalAdvance(text()) > room)
            font.setPixelSize(--size);
    }
    // The font and tooltip are touched only when the size actually changed.
    if (font != this->font()) {
        setFont(font);
        refreshToolTip();
    }
}

} // namespace qv::ui
