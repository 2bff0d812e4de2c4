/*
 * Shared building blocks for the analytics screens. analytics_view holds the chart label helpers
 * and the bar arithmetic. BarTrack paints a rounded track filled to a fraction, and figureCard,
 * sectionTitle, barRow and rankedList build the cards and rows. SideBySide flips its box layout
 * between side by side and stacked as its width changes. TrendCard pairs a three-tab bar with a
 * LineChartView and repaints the chart whenever the tab or theme changes. Every bar takes its
 * length from barFraction, which keeps it between empty and full.
 */
#include "screens/analytics/analytics_widgets.h"

#include "core/utils/money_utils.h"
#include "widgets/elided_label.h"
#include "widgets/fonts.h"
#include "widgets/style/scales.h"
#include "widgets/style/theme.h"
#include "widgets/style/theme_follow.h"
#include "widgets/text_roles.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qv::ui {

const QStringList &accent::branchAccents()
{
    // Built on the first call and returned by reference for the program's life; holds six accents
    // for branches to cycle through.
    static const QStringList accents{seed, redAccent, teal, orange, purple, indigo};
    return accents;
}

namespace analytics_view {

// Labels every third hour and leaves the rest blank. A count of 24 gives "0h", "3h", … "21h".
QStringList hourLabels(int count)
{
    QStringList labels;
    for (int i = 0; i < count; ++i)
        labels << (i % 3 == 0 ? QStringLiteral("%1h").arg(i) : QString());
    return labels;
}

// Labels every fifth day, counting from 1. A count of 30 gives "1", "6", "11", "16", "21", "26".
QStringList dayLabels(int count)
{
    QStringList labels;
    for (int i = 0; i < count; ++i)
        labels << (i % 5 == 0 ? QString::number(i + 1) : QString());
    return labels;
}

std::vector<double> asValues(const std::vector<qint64> &amounts)
{
    return {amounts.begin(), amounts.end()};
}

// A max of 0 or less gives an empty bar. Otherwise the share is clamped: 750 of 1000 gives 0.75, a
// negative value gives 0, and a value above max gives 1.
double barFraction(qint64 value, qint64 max)
{
    if (max <= 0)
        return 0;
    return std::clamp(double(value) / double(max), 0.0, 1.0);
}

qint64 barScale(const std::vector<qint64> &values)
{
    const qint64 largest = values.empty() ? 0 : *std::max_element(values.begin(), values.end());
    // A largest value of 0, or an empty list, becomes 1, so barFraction gets a positive max and
    // every bar stays empty.
    return largest == 0 ? 1 : largest;
}

} // namespace analytics_view

BarTrack::BarTrack(double fraction, const QColor &color, int thickness, QWidget *parent)
    : QWidget(parent)
    , _fraction(fraction)
    , _color(color)
    , _thickness(thickness)
{
    setObjectName(QStringLiteral("barTrack"));
    // Stretches across the row while its height stays fixed.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The unfilled track takes the theme's divider colour and repaints on each theme change.
    followTheme(this, [this](const ThemeColors &c) {
        _track = c.divider;
        update();
    });
}

// The height hint is the bar's thickness; only the width is left to the layout.
QSize BarTrack::sizeHint() const { return {80, _thickness}; }
QSize BarTrack::minimumSizeHint() const { return {20, _thickness}; }

void BarTrack::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Centres the track vertically: height 20 with thickness 12 puts its top at 4.
    const QRectF track(0, (height() - _thickness) / 2.0, width(), _thickness);
    // A radius of half the thickness gives fully round ends.
    const double r = _thickness / 2.0;
    painter.setBrush(_track);
    painter.drawRoundedRect(track, r, r);
    if (_fraction <= 0)
        return;
    painter.setBrush(_color);
    // The fill starts at the left and is the track width times the fraction.
    painter.drawRoundedRect(QRectF(track.topLeft(), QSizeF(track.width() * _fraction, track.height())), r, r);
}

QFrame *figureCard(const QString &name, const QString &title, const QString &figure, const QString &accentName,
                   QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(name);
    card->setProperty("analyticsCard", true);
    card->setProperty("accent", accentName);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(space::regular, space::mediumLarge, space::regular, space::mediumLarge);
    column->setSpacing(space::tiny);
    auto *heading = new ElidedLabel(title, card);
    heading->setObjectName(QStringLiteral("figureTitle"));
    heading->setFont(textFont(TextRole::small));
    setStyleProperty(heading, "textTone", QStringLiteral("hint"));
    column->addWidget(heading);
    auto *value = new FittedLabel(figure, Fonts::head(fontSize::headline), card);
    value->setObjectName(QStringLiteral("figureValue"));
    value->setProperty("accent", accentName);
    column->addWidget(value);
    return card;
}

QLabel *sectionTitle(const QString &text, bool caps, QWidget *parent)
{
    QLabel *title;
    // Caps style is an upper-cased overline with 1.2 px letter spacing; otherwise the text is a
    // heading.
    if (caps) {
        title = textLabel(text.toUpper(), TextRole::overline, TextTone::hint, parent);
        QFont font = title->font();
        font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
        title->setFont(font);
    } else {
        title = textLabel(text, TextRole::heading, parent);
    }
    title->setObjectName(QStringLiteral("sectionTitle"));
    title->setWordWrap(true);
    return title;
}

QWidget *barRow(const QString &label, int labelWidth, qint64 value, qint64 max, const QColor &color, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("barRow"));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, space::tiny, 0, space::tiny);
    line->setSpacing(space::small);
    auto *name = new ElidedLabel(label, row);
    name->setObjectName(QStringLiteral("barLabel"));
    name->setFont(textFont(TextRole::small));
    name->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    // A fixed label width, together with the fixed 70-px amount, lines up the bars of every row.
    name->setFixedWidth(labelWidth);
    line->addWidget(name);
    line->addWidget(new BarTrack(analytics_view::barFraction(value, max), color, 12, row), 1);
    auto *amount = new FittedLabel(MoneyUtils::format(value), Fonts::sub(fontSize::small, QFont::Bold), row);
    amount->setObjectName(QStringLiteral("barAmount"));
    amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    amount->setFixedWidth(70);
    line->addWidget(amount);
    return row;
}

namespace {

QLabel *rankBadge(int rank, const QString &accentName, QWidget *parent)
{
    auto *badge = new QLabel(QString::number(rank), parent);
    badge->setObjectName(QStringLiteral("rankBadge"));
    badge->setProperty("accent", accentName);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(24, 24);
    badge->setFont(Fonts::sub(fontSize::small, QFont::Bold));
    return badge;
}

} // namespace

QFrame *rankedList(const QString &name, const QString &title, const analytics::NamedFigures &entries,
                   const QColor &color, const QString &accentName, const QString &unit, RankedLook look,
                   QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(name);
    card->setProperty("analyticsCard", true);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(space::regular, space::regular, space::regular, space::regular);
    column->setSpacing(space::medium);
    if (!title.isEmpty()) {
        auto *heading = textLabel(title, TextRole::subtitle, card);
        heading->setObjectName(QStringLiteral("rankedTitle"));
        heading->setWordWrap(true);
        column->addWidget(heading);
    }
    if (entries.empty()) {
        auto *empty = textLabel(QStringLiteral("No data available yet."), TextRole::body, TextTone::hint, card);
        empty->setObjectName(QStringLiteral("rankedEmpty"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setWordWrap(true);
        column->addWidget(empty);
        return card;
    }
    // Each bar against the first, the largest; a first of 0 draws no bar.
    const qint64 top = entries.front().second;
    // The business look puts a space before the unit ("12 times"); the other look joins them
    // ("12pcs").
    const QString separator = look == RankedLook::business ? QStringLiteral(" ") : QString();
    int rank = 0;
    for (const auto &[entryName, value] : entries) {
        ++rank;
        auto *row = new QWidget(card);
        row->setObjectName(QStringLiteral("rankedRow"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(space::compact);
        line->addWidget(rankBadge(rank, accentName, row), 0, Qt::AlignTop);
        auto *nameLabel = new ElidedLabel(entryName, row);
        nameLabel->setObjectName(QStringLiteral("rankedName"));
        nameLabel->setFont(textFont(TextRole::body));
        auto *figure = textLabel(QString::number(value) + separator + unit, TextRole::small, row);
        figure->setObjectName(QStringLiteral("rankedValue"));
        figure->setFont(Fonts::sub(fontSize::small, QFont::Bold));
        auto *bar = new BarTrack(analytics_view::barFraction(value, top), color, 6, row);
        // Business look: name and figure share a line with the bar beneath. The other look puts
        // the name, an 80-px bar and the figure in one line.
        if (look == RankedLook::business) {
            auto *text = new QVBoxLayout;
            text->setSpacing(space::xsmall);
            auto *head = new QHBoxLayout;
            head->setSpacing(space::small);
            head->addWidget(nameLabel, 1);
            head->addWidget(figure);
            text->addLayout(head);
            text->addWidget(bar);
            line->addLayout(text, 1);
        } else {
            line->addWidget(nameLabel, 1);
            bar->setFixedWidth(80);
            line->addWidget(bar);
            line->addWidget(figure);
        }
        column->addWidget(row);
    }
    return card;
}

SideBySide::SideBySide(QWidget *left, QWidget *right, QWidget *parent)
    : QWidget(parent)
    , _layout(new QBoxLayout(QBoxLayout::LeftToRight, this))
{
    setObjectName(QStringLiteral("sideBySide"));
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(space::medium);
    _layout->addWidget(left, 1, Qt::AlignTop);
    _layout->addWidget(right, 1, Qt::AlignTop);
}

bool SideBySide::stacked() const { return _layout->direction() == QBoxLayout::TopToBottom; }

void SideBySide::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Narrower than stackBelow stacks the two widgets; anything wider lays them side by side.
    const auto direction = width() < stackBelow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    // Changing only when the direction differs avoids a relayout on every resize.
    if (_layout->direction() != direction)
        _layout->setDirection(direction);
}

TrendCard::TrendCard(Series series, double fillOpacity, int tab, QWidget *parent)
    : QFrame(parent)
    , _series(std::move(series))
    , _fillOpacity(fillOpacity)
{
    setObjectName(QStringLiteral("trendCard"));
    setProperty("analyticsCard", true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(space::small, space::small, space::small, space::regular);
    column->setSpacing(space::small);
    _tabs = new QTabBar(this);
    _tabs->setObjectName(QStringLiteral("trendTabs"));
    _tabs->setExpanding(true);
    _tabs->setDrawBase(false);
    _tabs->addTab(QStringLiteral("Today"));
    _tabs->addTab(QStringLiteral("Weekly"));
    _tabs->addTab(QStringLiteral("Monthly"));
    column->addWidget(_tabs);
    _chart = new LineChartView(this);
    _chart->setFixedHeight(250);
    _chart->setMinimumWidth(0);
    column->addWidget(_chart);
    // The tab is clamped to the three tabs and set before the connection exists, so the initial
    // index emits no tabChanged.
    _tabs->setCurrentIndex(std::clamp(tab, 0, 2));
    connect(_tabs, &QTabBar::currentChanged, this, [this](int index) {
        showTab(index);
        Q_EMIT tabChanged(index);
    });
    // A theme change redraws the current tab so the line takes the new primary colour.
    followTheme(this, [this](const ThemeColors &) { showTab(_tabs->currentIndex()); });
}

void TrendCard::showTab(int tab)
{
    using namespace analytics_view;
    LineChartPainter chart;
    // 0 shows hourly sales, 1 weekly sales with their given labels, and any other value daily
    // sales.
    switch (tab) {
    case 0:
        chart.values = asValues(_series.hourly);
        chart.labels = hourLabels(int(_series.hourly.size()));
        break;
    case 1:
        chart.values = asValues(_series.weekly);
        chart.labels = _series.weekLabels;
        break;
    default:
        chart.values = asValues(_series.daily);
        chart.labels = dayLabels(int(_series.daily.size()));
        break;
    }
    // Line and fill share the applied theme's primary colour; the fill is made translucent with
    // _fillOpacity.
    chart.lineColor = Theme::colors(Theme::appliedDark()).primary;
    chart.fillColor = chart.lineColor;
    chart.fillColor.setAlphaF(float(_fillOpacity));
    // A new chart for each tab, at its own scale.
    _chart->setView({});
    _chart->setChart(std::move(chart));
}

} // namespace qv::ui
