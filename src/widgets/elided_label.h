#pragma once

#include <QLabel>
#include <QString>

namespace qv::ui {

// A one-line label that ends with an ellipsis when it is too narrow. text()
// stays the whole text; a cut text is shown in full as the tooltip. A kept
// end (a price after its stock) stays whole: the part before it gives way,
// ending in the ellipsis.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString &text = {}, QWidget *parent = nullptr);

    // `keptEnd`, the end of `text`, is never cut.
    void setFullText(const QString &text, const QString &keptEnd = {});
    QString fullText() const { return text(); }
    const QString &keptEnd() const { return _keptEnd; }
    // The text as painted in the room the label has now: the whole text, or
    // its start ending in "…" (then the kept end). Its font is the label's
    // font().
    virtual QString shownText() const;

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // The tooltip again, after a change of font.
    void refreshToolTip() { updateToolTip(); }

private:
    void updateToolTip();

    QString _keptEnd;
};

} // namespace qv::ui
