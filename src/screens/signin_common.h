#pragma once

// Pieces shared by the sign-in, PIN sign-in and setup screens.

#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

class QPainter;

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

// A floating red snack bar with the text.
void showSignInError(QWidget *context, const QString &text);

// Runs a task nobody waits for; a failure it passes on is dropped (the
// sign-in operations report theirs through the sign-in state).
QCoro::Task<> runDetached(QCoro::Task<> task);

} // namespace qv::ui
