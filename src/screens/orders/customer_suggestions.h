#pragma once

// The customers suggested under New Order's name field: every customer whose
// name or phone holds the typed text, in a list that paints only the rows in
// view, so a prefix thousands share ("09") opens it at once.

#include "core/database/tables/customers.h"

#include <QAbstractListModel>
#include <QColor>
#include <QListView>

#include <memory>
#include <vector>

namespace qv::ui {

// The matches of a text: places in the shop's customer list, which they
// share rather than copy, in that list's order.
class CustomerMatches {
public:
    using Customers = std::shared_ptr<const std::vector<db::Customer>>;

    CustomerMatches() = default;
    // The customers whose lower-cased name or phone contains the lower-cased
    // `text`; none for a text shorter than two characters.
    static CustomerMatches of(Customers customers, const QString &text);

    size_t size() const { return _at.size(); }
    bool empty() const { return _at.empty(); }
    const db::Customer &operator[](size_t i) const { return (*_customers)[_at[i]]; }

private:
    Customers _customers;
    std::vector<int> _at;
};

// The list itself: a row per match, the name over the phone, a wash under
// the row the mouse is over. A click on a row chooses its customer. A row
// whose name or phone is cut shows both whole as its tooltip. The
// colours come from the style rules (qproperty-nameColor, -phoneColor,
// -hoverColor).
class CustomerSuggestionList : public QListView {
    Q_OBJECT
    Q_PROPERTY(QColor nameColor READ nameColor WRITE setNameColor)
    Q_PROPERTY(QColor phoneColor READ phoneColor WRITE setPhoneColor)
    Q_PROPERTY(QColor hoverColor READ hoverColor WRITE setHoverColor)
public:
    explicit CustomerSuggestionList(QWidget *parent = nullptr);

    void setMatches(CustomerMatches matches);
    const CustomerMatches &matches() const;
    // The height of one row, and of the list showing `rows` of them whole.
    int rowHeight() const;
    int heightFor(int rows) const;

    QColor nameColor() const { return _nameColor; }
    void setNameColor(const QColor &color);
    QColor phoneColor() const { return _phoneColor; }
    void setPhoneColor(const QColor &color);
    QColor hoverColor() const { return _hoverColor; }
    void setHoverColor(const QColor &color);

Q_SIGNALS:
    void chosen(const db::Customer &customer);

private:
    class Model;
    Model *_model;
    QColor _nameColor;
    QColor _phoneColor;
    QColor _hoverColor;
};

} // namespace qv::ui
