#pragma once

#include "widgets/elided_label.h"

#include <QFont>

namespace qv::ui {

// A one-line figure that takes a smaller font, down to a floor, rather than
// be cut in a narrow box, and ends with an ellipsis (the whole text as its
// tooltip) where even the floor does not fit. It asks for the room of its
// text in its own font and keeps that font's height, so a box around it
// does not change its size as the figure shrinks. Word-wrapped
// (setWordWrap), it wraps at the floor instead of ending with an ellipsis.
class FittedLabel : public ElidedLabel {
    Q_OBJECT
public:
    explicit FittedLabel(const QString &text, const QFont &font, QWidget *parent = nullptr);

    // The text, fitted to the room it has now.
    void setText(const QString &text);
    // The smallest pixel size the font shrinks to (6 unless set).
    void setSmallestPixelSize(int pixels);
    QFont baseFont() const { return _base; }
    // Word-wrapped, the whole text over as many lines as it takes.
    QString shownText() const override;

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void fit();

    QFont _base;
    int _smallest = 6;
};

} // namespace qv::ui
