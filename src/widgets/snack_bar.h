#pragma once

#include "widgets/style/palette.h"

#include <QColor>
#include <QFrame>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>

class QLabel;
class QPushButton;
class QTimer;

namespace qv::ui {

struct SnackBarOptions {
    // Floating: inset from the window's edges with rounded corners; otherwise
    // a full-width bar on the bottom edge.
    bool floating = false;
    // An optional action button on the right.
    QString actionLabel;
    std::function<void()> onAction;
};

// A short message at the bottom of the window, shown for 4 seconds. A new
// one replaces the one showing. Colours by outcome: failures red, successes
// green, removals red or grey, updates blue, missing data and hints orange.
class SnackBar : public QFrame {
    Q_OBJECT
public:
    static SnackBar *show(QWidget *context, const QString &text, const QColor &background = QColor::fromRgba(colors::snackDefault),
                          const SnackBarOptions &options = {});
    static SnackBar *showError(QWidget *context, const QString &text, bool floating = false);
    static SnackBar *showSuccess(QWidget *context, const QString &text, bool floating = false);
    static SnackBar *showInfo(QWidget *context, const QString &text, bool floating = false);
    static SnackBar *showWarning(QWidget *context, const QString &text, bool floating = false);
    static SnackBar *showNeutral(QWidget *context, const QString &text, bool floating = false);

    // The snack bar showing in the window of `context`, if any.
    static SnackBar *current(const QWidget *context);

    // How long snack bars stay (4 seconds); tests shorten it.
    static std::chrono::milliseconds displayDuration();
    static void setDisplayDuration(std::chrono::milliseconds duration);

    QString text() const;
    QColor background() const { return _background; }
    bool isFloating() const { return _options.floating; }
    void dismiss();
    // Keeps it on screen for `duration` from now instead.
    void setDuration(std::chrono::milliseconds duration);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    SnackBar(QWidget *window, const QString &text, const QColor &background, const SnackBarOptions &options);
    void _place();

    QColor _background;
    SnackBarOptions _options;
    QLabel *_label;
    QPushButton *_action = nullptr;
    QTimer *_timer;
};

// Marks a widget that floating snack bars keep clear of: a fixed bottom bar,
// a dialog's buttons. A bar shown while it is visible sits above it.
void keepSnackBarsClear(QWidget *widget);

} // namespace qv::ui
