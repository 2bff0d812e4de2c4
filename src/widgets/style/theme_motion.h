#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace qv::ui {

// Applies the light or dark theme. While `window` shows and motion is on,
// the old look fades out over the new one (200 ms); the widgets take the
// new theme at once either way.
void applyThemeFaded(bool dark, QWidget *window);

// Calls `changed` after the desktop's theme changes while the program runs
// (a theme change reaching any window), once for the burst of events that
// one change sends, for as long as the watch lives.
class DesktopThemeWatch : public QObject {
    Q_OBJECT
public:
    explicit DesktopThemeWatch(std::function<void()> changed, QObject *parent = nullptr);
    ~DesktopThemeWatch() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> _changed;
    bool _pending = false;
};

} // namespace qv::ui
