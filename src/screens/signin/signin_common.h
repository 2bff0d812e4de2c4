#pragma once

#include "widgets/elided_label.h"

// Pieces shared by the sign-in, PIN sign-in and setup screens.

#include <QLabel>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

class QPainter;
class QScrollArea;

namespace qv::ui {

// The diagonal blue gradient behind the sign-in and setup screens.
void paintSignInBackground(QPainter &painter, const QRect &rect);

// A frosted, translucent rounded card.
class GlassCard : public QWidget {
    Q_OBJECT
public:
    // whiteness: opacity of the white fill (0.16 over the dark gradient, 0.9
    // for a white card on a light page).
    explicit GlassCard(qreal whiteness, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal _whiteness;
};

// A page that scrolls vertically only and keeps room at its bottom for a
// floating snack bar, so the controls at the end of the page can always be
// scrolled clear of one. `content` becomes the scrolled widget.
QScrollArea *signInScroll(QWidget *content);
// A sign-in page that scrolls with `card` centred at most `maxWidth` wide.
QScrollArea *signInCentredScroll(QWidget *card, int maxWidth);

// A floating red snack bar with the text. When `keepClear` (a control the
// user needs next) would sit under it, the page that holds that control
// scrolls it clear.
void showSignInError(QWidget *context, const QString &text, QWidget *keepClear = nullptr);

// The note shown when a second offline shop is asked for: the PIN sign-in
// of the one this computer holds opens instead.
QString offlineShopExistsNote();

// Runs a task nobody waits for; a failure it passes on is dropped (the
// sign-in operations report theirs through the sign-in state).
QCoro::Task<> runDetached(QCoro::Task<> task);

} // namespace qv::ui
