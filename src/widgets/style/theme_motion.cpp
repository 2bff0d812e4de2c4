/*
 * Switches the theme with a fade and watches the desktop for theme changes. applyThemeFaded skips
 * the fade when there is no window or the theme asked for is already applied, and otherwise lets
 * fadeOut run Theme::apply. DesktopThemeWatch filters every event of the application and turns the
 * many ThemeChange copies of one change into a single queued call.
 */
#include "widgets/style/theme_motion.h"

#include "widgets/motion.h"
#include "widgets/style/theme.h"

#include <QApplication>
#include <QEvent>
#include <QMetaObject>
#include <QWidget>

namespace qv::ui {

void applyThemeFaded(bool dark, QWidget *window)
{
    if (!window || Theme::appliedDark() == dark) {
        Theme::apply(dark);
        return;
    }
    fadeOut(window, [dark] { Theme::apply(dark); }, motion::themeChangeMs, QStringLiteral("themeFade"));
}

DesktopThemeWatch::DesktopThemeWatch(std::function<void()> changed, QObject *parent)
    : QObject(parent)
    , _changed(std::move(changed))
{
    qApp->installEventFilter(this);
}

DesktopThemeWatch::~DesktopThemeWatch()
{
    // qApp can already be gone when the watch outlives the application object.
    if (qApp)
        qApp->removeEventFilter(this);
}

bool DesktopThemeWatch::eventFilter(QObject *, QEvent *event)
{
    // Each window gets its own copy of the event: answer once, after them all.
    if (event->type() == QEvent::ThemeChange && !_pending) {
        _pending = true;
        // Queued, the call waits for the event loop, so the other copies of this change see
        // _pending set and are ignored.
        QMetaObject::invokeMethod(
            this,
            [this] {
                _pending = false;
                if (_changed)
                    _changed();
            },
            Qt::QueuedConnection);
    }
    return false;
}

} // namespace qv::ui
