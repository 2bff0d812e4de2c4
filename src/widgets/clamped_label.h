#pragma once

#include <QLabel>

namespace qv::ui {

// A word-wrapped label of at most `maxLines` lines, the last one ended with
// an ellipsis when the text goes on; as tall as the lines it shows. text()
// stays the whole text.
class ClampedLabel : public QLabel {
    Q_OBJECT
public:
    ClampedLabel(const QString &text, int maxLines, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList shownLines(int width) const;

    int _maxLines;
};

// The lines a text takes in `font` at `width`, at most `maxLines`, broken
// and ended as a ClampedLabel shows them: for widgets that paint such a text
// themselves.
QStringList clampedLines(const QString &text, const QFont &font, int width, int maxLines);

} // namespace qv::ui
