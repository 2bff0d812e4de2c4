#pragma once

#include "providers/analytics_provider.h"
#include "screens/analytics/line_chart.h"
#include "widgets/fitted_label.h"

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QString>
#include <QStringList>

#include <vector>

class QBoxLayout;
class QTabBar;

namespace qv::ui {

// The accent names the analytics style rules colour text and tints by.
namespace accent {
inline const QString seed = QStringLiteral("seed");
inline const QString purple = QStringLiteral("purple");
inline const QString deepPurple = QStringLiteral("deepPurple");
inline const QString teal = QStringLiteral("teal");
inline const QString indigo = QStringLiteral("indigo");
inline const QString blue = QStringLiteral("blue");
inline const QString lightBlue = QStringLiteral("lightBlue");
inline const QString redAccent = QStringLiteral("redAccent");
inline const QString orange = QStringLiteral("orange");
// The branch palette's accents, in the palette's order.
const QStringList &branchAccents();
} // namespace accent

namespace analytics_view {

// The x-axis labels of the trend tabs: every third hour ("0h" … "21h") and
// every fifth day of the month (1, 6, 11 …); empty elsewhere.
QStringList hourLabels(int count);
QStringList dayLabels(int count);
std::vector<double> asValues(const std::vector<qint64> &amounts);

// The part of its track a bar fills: value / max, within 0 and 1; nothing
// when max is not above 0.
double barFraction(qint64 value, qint64 max);
// The scale of a set of bars: its largest value, or 1 when that is 0.
qint64 barScale(const std::vector<qint64> &values);

} // namespace analytics_view

// A track with a bar from its left end.
class BarTrack : public QWidget {
    Q_OBJECT
public:
    BarTrack(double fraction, const QColor &color, int thickness, QWidget *parent = nullptr);
    double fraction() const { return _fraction; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double _fraction;
    QColor _color;
    QColor _track;
    int _thickness;
};

// A card with a title and a figure in an accent, shrunk to fit.
QFrame *figureCard(const QString &name, const QString &title, const QString &figure, const QString &accentName,
                   QWidget *parent);
// A section's title above its card; `caps` for the branch screen's spaced capitals.
QLabel *sectionTitle(const QString &text, bool caps, QWidget *parent);
// A label box of `labelWidth`, the bar's track, and the amount in a box 70 wide.
QWidget *barRow(const QString &label, int labelWidth, qint64 value, qint64 max, const QColor &color, QWidget *parent);

// How a ranked list lays out its rows.
enum class RankedLook {
    business, // name and "12 pcs" on a line, the bar under it
    branch,   // name, a bar 80 wide, then "12pcs"
};
QFrame *rankedList(const QString &name, const QString &title, const analytics::NamedFigures &entries,
                   const QColor &color, const QString &accentName, const QString &unit, RankedLook look,
                   QWidget *parent);

// Two blocks of equal width side by side, aligned at the top, or one above
// the other when the row is too narrow for the names in them.
class SideBySide : public QWidget {
    Q_OBJECT
public:
    SideBySide(QWidget *left, QWidget *right, QWidget *parent = nullptr);

    static constexpr int stackBelow = 560;

    // For tests.
    bool stacked() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QBoxLayout *_layout;
};

// The trend card: Today, Weekly and Monthly tabs over a line chart 250 high.
class TrendCard : public QFrame {
    Q_OBJECT
public:
    struct Series {
        std::vector<qint64> hourly;
        std::vector<qint64> weekly;
        QStringList weekLabels;
        std::vector<qint64> daily;
    };
    TrendCard(Series series, double fillOpacity, int tab, QWidget *parent = nullptr);

    QTabBar *tabBar() const { return _tabs; }

    // For tests.
    LineChartView *chartView() const { return _chart; }

Q_SIGNALS:
    void tabChanged(int tab);

private:
    void showTab(int tab);

    Series _series;
    double _fillOpacity;
    QTabBar *_tabs;
    LineChartView *_chart;
};

} // namespace qv::ui
