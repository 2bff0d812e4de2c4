#pragma once

#include "core/state/completer.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

namespace qv::ui {

// A modal layer over the whole window: a dimmed backdrop with one content
// widget (a dialog card in the centre or a sheet at the bottom). It can be
// awaited: exec() ends with the value passed to finish(), or with nothing
// when the user taps the backdrop or presses Escape. While open it keeps
// keyboard input away from the window below.
//
// It goes with what opened it: when `context` (the screen or sheet that
// opened it) is destroyed, it takes no more input at once and closes with
// nothing a turn later, so no callback of its content can reach what is gone
// (a page taken away while it was open).
class ModalOverlay : public QWidget {
    Q_OBJECT
public:
    enum class Placement { center, bottom };

    // Covers the window of `context`, and closes when `context` goes.
    explicit ModalOverlay(QWidget *context, Placement placement = Placement::center);
    ~ModalOverlay() override;

    // Takes ownership of the content.
    void setContent(QWidget *content);
    QWidget *content() const { return _content; }
    // Whether tapping the backdrop or Escape closes it (with nothing).
    void setDismissible(bool dismissible) { _dismissible = dismissible; }

    // Shows the overlay and waits until it closes; it then deletes itself.
    QCoro::Task<std::optional<QVariant>> exec();
    void finish(const QVariant &result);
    void dismiss();

    // The top-most open overlay of the window that holds `context`.
    static ModalOverlay *current(const QWidget *context);

Q_SIGNALS:
    void closed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _ownerWent();
    void _close(std::optional<QVariant> result);
    void _layoutContent();
    bool _isTopMost() const;

    Placement _placement;
    QPointer<QWidget> _content;
    bool _dismissible = true;
    bool _closed = false;
    bool _ownerGone = false;
    state::Completer<std::optional<QVariant>> _result;
};

} // namespace qv::ui
