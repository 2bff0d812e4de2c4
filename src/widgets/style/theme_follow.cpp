/*
 * Re-runs a colouring callback for a widget each time the applied theme switches between light and
 * dark. followTheme creates a helper object parented to the widget, so the helper and its callback
 * are destroyed with the widget. The helper colours once at construction, then watches the
 * widget's style and palette change events and compares Theme::appliedDark with the last value it
 * used. themedIconLabel builds a centred label whose icon colour is chosen by a member pointer
 * into ThemeColors.
 */
#include "widgets/style/theme_follow.h"

#include "widgets/content_button.h"
#include "widgets/style/theme.h"

#include <QEvent>
#include <QLabel>

namespace qv::ui {

namespace {

// Theme::apply restyles every widget; the first restyle after a change of
// theme re-runs the colouring.
class ThemeFollower : public QObject {
public:
    ThemeFollower(QWidget *widget, std::function<void(const ThemeColors &)> apply)
        : QObject(widget)
        , _apply(std::move(apply))
        , _dark(Theme::appliedDark())
    {
        _apply(themeColors(_dark));
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Only a real switch re-colours: every later restyle compares equal to _dark and is
        // skipped.
        if ((event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange)
            && Theme::appliedDark() != _dark) {
            _dark = Theme::appliedDark();
            _apply(themeColors(_dark));
        }
        // Returning false lets the widget still handle the event itself.
        return false;
    }

private:
    std::function<void(const ThemeColors &)> _apply;
    bool _dark;
};

} // namespace

void followTheme(QWidget *widget, std::function<void(const ThemeColors &)> apply)
{
    new ThemeFollower(widget, std::move(apply));
}

QLabel *themedIconLabel(const QString &iconName, ThemeRole role, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    followTheme(label, [label, iconName, role, size](const ThemeColors &c) { setIcon(label, iconName, c.*role, size); });
    return label;
}

} // namespace qv::ui
