#pragma once

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace qv::ui {

// For start-up measures: at the first paint of anything in `window`, writes
// "first paint" on its own line to the standard output and closes the
// window, so a launcher times a cold start to its first picture.
class FirstPaintExit : public QObject {
public:
    explicit FirstPaintExit(QWidget *window)
        : QObject(window)
        , _window(window)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !_seen) {
            auto *widget = qobject_cast<QWidget *>(watched);
            if (widget && _window && widget->window() == _window) {
                _seen = true;
                std::fputs("first paint\n", stdout);
                std::fflush(stdout);
                QTimer::singleShot(0, _window, &QWidget::close);
            }
        }
        return false;
    }

private:
    QPointer<QWidget> _window;
    bool _seen = false;
};

} // namespace qv::ui
