/*
 * Finds customers whose name or phone contains the typed text and lists them as two-line rows of
 * name over phone. CustomerMatches keeps the shared customer list and the indices that matched;
 * the nested Model exposes them as rows, SuggestionDelegate paints each row with elision and a
 * tooltip for cut rows, and CustomerSuggestionList wires these together and emits chosen when a
 * row is clicked. The row height comes from the two fonts and the spacing, and the delegate, the
 * list and heightFor all read it from rowHeight().
 */
#include "screens/orders/customer_suggestions.h"

#include "widgets/fonts.h"
#include "widgets/plain_tool_tip.h"
#include "widgets/style/scales.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <cmath>

namespace qv::ui {

CustomerMatches CustomerMatches::of(Customers customers, const QString &text)
{
    CustomerMatches matches;
    // A null list or fewer than two characters gives no matches, and the result then holds no
    // customer list.
    if (!customers || text.length() < 2)
        return matches;
    // Both sides are lowercased, so "AN" matches "Dana"; a phone is tested only when present.
    const QString needle = text.toLower();
    const auto &all = *customers;
    for (size_t i = 0; i < all.size(); ++i) {
        const db::Customer &c = all[i];
        if (c.name.toLower().contains(needle) || (c.phone && c.phone->toLower().contains(needle)))
            matches._at.push_back(int(i));
    }
    matches._customers = std::move(customers);
    return matches;
}

namespace {

QFont nameFont()
{
    return Fonts::sub(fontSize::bodyLarge, QFont::DemiBold);
}

QFont phoneFont()
{
    return Fonts::sub(fontSize::caption);
}

// A line's height as a label of the font takes it.
int lineHeight(const QFont &font)
{
    // Rounded up so fractional line heights never cut a glyph, e.g. 17.3 becomes 18.
    return int(std::ceil(QFontMetricsF(font).height()));
}

// Paints a row as the name over the phone, each cut to the row's width.
class SuggestionDelegate : public QStyledItemDelegate {
public:
    explicit SuggestionDelegate(CustomerSuggestionList *list)
        : QStyledItemDelegate(list)
        , _list(list)
        , _name(nameFont())
        , _phone(phoneFont())
    {
    }

    // Every row has the same height; the width of 1 is stretched to the view's width.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return {1, _list->rowHeight()};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const db::Customer &customer = _list->matches()[size_t(index.row())];
        // Saved and restored so the font, pen and brush set here do not leak into the next row's
        // painting.
        painter->save();
        if (option.state & QStyle::State_MouseOver) {
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            painter->setBrush(_list->hoverColor());
            // The hover background is drawn only under the mouse, which needs the mouse tracking
            // and WA_Hover that the list turns on.
            painter->drawRoundedRect(QRectF(option.rect), radius::small, radius::small);
        }
        const QRect text = textRect(option.rect);
        const Shown shown = shownOf(customer, option.rect);
        painter->setFont(_name);
        painter->setPen(_list->nameColor());
        const QRect nameRect(text.left(), text.top(), text.width(), lineHeight(_name));
        painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter, shown.name);
        painter->setFont(_phone);
        painter->setPen(_list->phoneColor());
        // The phone line starts just below the name line, inside the same text rect.
        const QRect phoneRect(text.left(), nameRect.bottom() + 1, text.width(), lineHeight(_phone));
        painter->drawText(phoneRect, Qt::AlignLeft | Qt::AlignVCenter, shown.phone);
        painter->restore();
    }

    // A row whose name or phone is cut shows both whole as its tooltip (ten
    // long names alike read apart); a whole row shows none.
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override
    {
        // Events other than tooltips, and rows past the matches, are left to the base delegate.
        if (event->type() != QEvent::ToolTip || !index.isValid() || size_t(index.row()) >= _list->matches().size())
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        const db::Customer &customer = _list->matches()[size_t(index.row())];
        if (!shownOf(customer, option.rect).cut) {
            // Hiding the text keeps a tooltip from an earlier, cut row from staying over a row
            // shown whole.
            QToolTip::hideText();
            return true;
        }
        const QString phone = customer.phone.value_or(QString());
        const QString whole = phone.isEmpty() ? customer.name : customer.name + QLatin1Char('\n') + phone;
        // Passing the row's rect keeps the tooltip up only while the cursor stays in that row.
        QToolTip::showText(event->globalPos(), plainToolTip(whole), view->viewport(), option.rect);
        return true;
    }

private:
    static QRect textRect(const QRect &row)
    {
        // Insets match rowHeight(), which adds xsmall above and below the two lines.
        return row.adjusted(space::medium, space::xsmall, -space::medium, -space::xsmall);
    }

    // The name and phone as `row` shows them, each cut to its width.
    struct Shown {
        QString name;
        QString phone;
        bool cut = false;
    };
    Shown shownOf(const db::Customer &customer, const QRect &row) const
    {
        const int room = textRect(row).width();
        const QString phone = customer.phone.value_or(QString());
        Shown shown{QFontMetrics(_name).elidedText(customer.name, Qt::ElideRight, room),
                    QFontMetrics(_phone).elidedText(phone, Qt::ElideRight, room)};
        // A row counts as cut when either line lost characters to the ellipsis.
        shown.cut = shown.name != customer.name || shown.phone != phone;
        return shown;
    }

    CustomerSuggestionList *_list;
    QFont _name;
    QFont _phone;
};

} // namespace

// Rows over the matches; what a row shows is read by the delegate.
class CustomerSuggestionList::Model : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // A flat list: only the invisible root has rows.
        return parent.isValid() ? 0 : int(matches.size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || size_t(index.row()) >= matches.size())
            return {};
        const db::Customer &customer = matches[size_t(index.row())];
        if (role == Qt::DisplayRole)
            return customer.name;
        // The phone is offered under UserRole, empty when the customer has none.
        if (role == Qt::UserRole)
            return customer.phone.value_or(QString());
        return {};
    }

    void reset(CustomerMatches next)
    {
        // A full reset so the view drops every old row before the new matches are read.
        beginResetModel();
        matches = std::move(next);
        endResetModel();
    }

    CustomerMatches matches;
};

CustomerSuggestionList::CustomerSuggestionList(QWidget *parent)
    : QListView(parent)
    , _model(new Model(this))
{
    setObjectName(QStringLiteral("customerSuggestionList"));
    setModel(_model);
    setItemDelegate(new SuggestionDelegate(this));
    // Every row is as high as the first: the list lays out thousands of
    // matches without asking for each row's size.
    setUniformItemSizes(true);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // A wheel notch moves the list as far as a page's does.
    verticalScrollBar()->setSingleStep(20);
    setViewportMargins(0, space::tiny, 0, space::tiny);
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    viewport()->setCursor(Qt::PointingHandCursor);
    // The index is checked against the matches before emitting, so a click after a reset cannot
    // read past the end.
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (index.isValid() && size_t(index.row()) < _model->matches.size())
            Q_EMIT chosen(_model->matches[size_t(index.row())]);
    });
}

void CustomerSuggestionList::setMatches(CustomerMatches matches)
{
    _model->reset(std::move(matches));
    // New matches always start scrolled to the top.
    verticalScrollBar()->setValue(0);
}

const CustomerMatches &CustomerSuggestionList::matches() const
{
    return _model->matches;
}

int CustomerSuggestionList::rowHeight() const
{
    // Two xsmall insets plus both line heights, the same sizes the delegate uses to paint each
    // line.
    return 2 * space::xsmall + lineHeight(nameFont()) + lineHeight(phoneFont());
}

int CustomerSuggestionList::heightFor(int rows) const
{
    // Adds the tiny viewport margins above and below, so three rows need 3*rowHeight() +
    // 2*space::tiny.
    return rows * rowHeight() + 2 * space::tiny;
}

void CustomerSuggestionList::setNameColor(const QColor &color)
{
    _nameColor = color;
    // The viewport is repainted so rows show the new colour at once.
    viewport()->update();
}

void CustomerSuggestionList::setPhoneColor(const QColor &color)
{
    _phoneColor = color;
    viewport()->update();
}

void CustomerSuggestionList::setHoverColor(const QColor &color)
{
    _hoverColor = color;
    viewport()->update();
}

} // namespace qv::ui
