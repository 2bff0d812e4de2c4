#pragma once

#include "widgets/style/scales.h"

#include <QMargins>
#include <QScrollArea>

#include <functional>

namespace qv::ui {

// Where a list's cards sit: a column at most `maxWidth` wide, centred in the
// page with `outer` around it, the cards `spacing` apart inside `margins`.
// `wrappedCards`: every card's height follows its width (wrapped text), so
// the column is as high as its cards at its width; otherwise each card
// keeps at least the height it asks for.
struct ListLook {
    int maxWidth = 760;
    QMargins margins = QMargins(space::regular, space::regular, space::regular, space::regular);
    int spacing = space::medium;
    QMargins outer = {};
    bool wrappedCards = false;
};

// A page of cards built as they come into view: the first screenful when the
// list is first shown, then more as the scroll nears the end of what is built (a screenful ahead),
// so a list of thousands opens as fast as a list of ten. Laid out as
// `centredPageScroll` lays out a column of all its cards, so a short list
// looks the same either way.
class LazyList : public QScrollArea {
    Q_OBJECT
public:
    // Makes the card for entry `index`, a child of `parent`.
    using Build = std::function<QWidget *(int index, QWidget *parent)>;

    LazyList(int count, Build build, const ListLook &look = {}, QWidget *parent = nullptr);

    int count() const { return _count; }
    // Entries appended after the last one (a list read in chunks); the cards
    // built stay, the new ones are built as the scroll reaches them.
    void grow(int count);
    int builtCount() const { return _built; }
    // The card of entry `index`, built if it was not yet.
    QWidget *entry(int index);
    // The column that holds the cards.
    QWidget *column() const { return _column; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildTo(int index);
    // Builds cards until about `height` px are added, or `budgetMs` are spent.
    void buildHeight(int height, int budgetMs = 0);
    int expectedHeight(const QWidget *card) const;
    void fillLater();
    void fill();
    int initialHeight() const;

    int _count = 0;
    int _built = 0;
    Build _build;
    QWidget *_column = nullptr;
    std::vector<QWidget *> _entries;
    bool _fillQueued = false;
};

} // namespace qv::ui
