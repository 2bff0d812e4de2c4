#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QVBoxLayout;
class QLabel;
class QToolButton;

namespace qv::ui {

// The bar at the top of a page: an optional back arrow, the title in white
// "Head" 20 bold, left-aligned, and action icons on the right. Primary
// colour in the light theme, card colour in the dark one; flat.
class AppBar : public QWidget {
    Q_OBJECT
public:
    explicit AppBar(const QString &title, QWidget *parent = nullptr);

    QString title() const;
    void setTitle(const QString &title);
    // Shows a back arrow; pressing it emits backRequested and, unless
    // something handles that, pops the page from its navigator.
    void setShowBack(bool show);
    QToolButton *addAction(const QString &iconName, const QString &toolTip, std::function<void()> onPressed);
    // The theme's bar colour, or one fill in both themes: black at 87 %, the
    // primary colour, or red accent (a selection about to be deleted).
    enum class Tone { themed, black, primary, redAccent };
    void setTone(Tone tone);

Q_SIGNALS:
    void backRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QHBoxLayout *_layout;
    QToolButton *_back;
    QLabel *_title;
    Tone _tone = Tone::themed;
};

// Lays `page` out as a column under a new app bar titled `title`, with a
// back arrow when `back`; the page's body goes into `column` below the bar.
struct BarredPage {
    QVBoxLayout *column;
    AppBar *bar;
};
BarredPage barredPage(QWidget *page, const QString &title, bool back);

} // namespace qv::ui
