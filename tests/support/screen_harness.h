#pragma once

// Drives a screen the way a user does - find, click, type, read the snack
// bar - and draws it in both themes, wide and narrow, failing when a one-line
// text does not fit its widget.

#include "widgets/style/theme.h"
#include "support/await.h"
#include "widgets/style/palette.h"
#include "widgets/common_widgets.h"
#include "widgets/elided_label.h"
#include "widgets/fitted_label.h"
#include "widgets/plain_tool_tip.h"
#include "widgets/modal_overlay.h"
#include "widgets/motion.h"
#include "widgets/snack_bar.h"
#include "widgets/spinner.h"

#include <QAbstractAnimation>
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QStyle>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <vector>

namespace qv::test {

// Screens under test show each state at once: motion is off in every
// program that drives screens. A test of an animation turns it on for its
// own span with ScopedMotion.
inline const bool motionOffUnderTest = [] {
    ui::setMotionEnabled(false);
    return true;
}();

class ScopedMotion {
public:
    explicit ScopedMotion(bool enabled = true)
        : _previous(ui::motionEnabled())
    {
        ui::setMotionEnabled(enabled);
    }
    ~ScopedMotion() { ui::setMotionEnabled(_previous); }
    ScopedMotion(const ScopedMotion &) = delete;
    ScopedMotion &operator=(const ScopedMotion &) = delete;

private:
    bool _previous;
};

// Runs what is already queued - posted events, zero-time timers, layout
// requests, deferred deletions - without waiting for anything to happen.
inline void settle()
{
    for (int round = 0; round < 4; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

// Waits until no finite animation under `window` runs (spinners loop for
// ever and are left alone), then settles. For pictures, not for assertions.
inline void settleAnimations(QWidget *window, int timeoutMs = 2000)
{
    waitUntil(
        [&] {
            for (QAbstractAnimation *a : window->findChildren<QAbstractAnimation *>())
                if (a->state() == QAbstractAnimation::Running && a->loopCount() != -1)
                    return false;
            return true;
        },
        timeoutMs);
    settle();
}

// Whether a loading spinner shows anywhere under `window`.
inline bool showsSpinner(QWidget *window)
{
    for (ui::Spinner *spinner : window->findChildren<ui::Spinner *>())
        if (spinner->isVisibleTo(window))
            return true;
    return false;
}

// What `window` shows, with turning spinners blanked out.
inline QImage stillPart(QWidget *window)
{
    QImage image = window->grab().toImage();
    QPainter painter(&image); // logical coordinates, whatever the pixel ratio
    for (ui::Spinner *spinner : window->findChildren<ui::Spinner *>())
        if (spinner->isVisibleTo(window))
            painter.fillRect(QRect(spinner->mapTo(window, QPoint(0, 0)), spinner->size()), Qt::black);
    painter.end();
    return image;
}

// Waits until the picture of `window` (spinners aside) has stayed the same
// for `stillMs` - data read on another thread has arrived and been laid
// out - or `timeoutMs` has passed. For pictures, not for assertions.
inline bool waitForStillPicture(QWidget *window, int stillMs = 150, int timeoutMs = 3000)
{
    QDeadlineTimer deadline(timeoutMs);
    QImage last = stillPart(window);
    QDeadlineTimer still(stillMs);
    while (!deadline.hasExpired()) {
        QTest::qWait(25);
        settle();
        QImage now = stillPart(window);
        if (now != last) {
            last = std::move(now);
            still.setRemainingTime(stillMs);
        } else if (still.hasExpired()) {
            return true;
        }
    }
    return false;
}

// The snack bar's colour, as the house names its outcomes.
enum class SnackKind { none, plain, error, success, info, warning, neutral };

// Whether the shown popup `popup` (a menu, a tooltip) lies wholly inside
// `window`, in screen coordinates.
inline ::testing::AssertionResult insideWindow(const QWidget *popup, const QWidget *window)
{
    const QRect area(window->mapToGlobal(QPoint(0, 0)), window->size());
    if (area.contains(popup->geometry()))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "popup at " << popup->x() << "," << popup->y() << " " << popup->width()
                                         << "x" << popup->height() << ", window at " << area.x() << "," << area.y()
                                         << " " << area.width() << "x" << area.height();
}

// The picture of `window` with the shown popup (a menu, a tooltip: a window
// of its own, which a grab of the window leaves out) drawn over it where it
// stands.
inline QImage withPopup(QWidget *window, QWidget *popup)
{
    QImage picture = window->grab().toImage();
    QPainter painter(&picture);
    painter.drawImage(popup->geometry().topLeft() - window->mapToGlobal(QPoint(0, 0)), popup->grab().toImage());
    return picture;
}

inline SnackKind snackKindOf(const QColor &background)
{
    const QRgb rgb = background.rgba();
    if (rgb == ui::colors::red || rgb == ui::colors::redAccent)
        return SnackKind::error;
    if (rgb == ui::colors::green)
        return SnackKind::success;
    if (rgb == ui::colors::blue)
        return SnackKind::info;
    if (rgb == ui::colors::orange)
        return SnackKind::warning;
    if (rgb == ui::colors::grey)
        return SnackKind::neutral;
    return SnackKind::plain;
}

// A window under test and the page in it the test works on (the whole
// window unless given). Lookups go to the open dialog or sheet first, then
// the page.
class ScreenDriver {
public:
    explicit ScreenDriver(QWidget *window, QWidget *page = nullptr)
        : _window(window)
        , _page(page ? page : window)
    {
    }

    QWidget *window() const { return _window; }
    QWidget *page() const { return _page; }

    // The content of the top-most open dialog or sheet, if any.
    QWidget *dialog() const
    {
        ui::ModalOverlay *overlay = _window ? ui::ModalOverlay::current(_window) : nullptr;
        return overlay ? overlay->content() : nullptr;
    }

    // A shown widget named `name` (hidden ones are passed over).
    template <typename T = QWidget>
    T *find(const QString &name) const
    {
        return first<T>([&](T *w) { return w->objectName() == name && shown(w); });
    }
    // A widget named `name`, shown or not.
    template <typename T = QWidget>
    T *findAny(const QString &name) const
    {
        return first<T>([&](T *w) { return w->objectName() == name; });
    }
    // A widget named `name` inside the open dialog, shown or not.
    template <typename T = QWidget>
    T *inDialog(const QString &name) const
    {
        QWidget *d = dialog();
        if (!d)
            return nullptr;
        if (d->objectName() == name)
            if (T *self = qobject_cast<T *>(d))
                return self;
        return d->findChild<T *>(name);
    }
    // The first shown widget of type T.
    template <typename T>
    T *findFirst() const
    {
        return first<T>([&](T *w) { return shown(w); });
    }
    // A shown button, label or field whose text is `text`.
    template <typename T = QWidget>
    T *findByText(const QString &text) const
    {
        return first<T>([&](T *w) { return shown(w) && textOf(w) == text; });
    }

    bool shows(const QString &name) const { return find(name) != nullptr; }

    // The text a user reads on the widget named `name` (empty when none).
    QString textOf(const QString &name) const
    {
        QWidget *w = find(name);
        return w ? textOf(w) : QString();
    }
    static QString textOf(const QWidget *w)
    {
        if (auto *label = qobject_cast<const QLabel *>(w))
            return label->text();
        if (auto *button = qobject_cast<const QAbstractButton *>(w))
            return button->text();
        if (auto *input = qobject_cast<const ui::AppInput *>(w))
            return input->text();
        if (auto *edit = qobject_cast<const QLineEdit *>(w))
            return edit->text();
        if (auto *edit = qobject_cast<const QPlainTextEdit *>(w))
            return edit->toPlainText();
        return {};
    }

    // Clicks the shown widget named `name` with the mouse, or, when no
    // widget has that name, the shown button whose text it is; then runs
    // what the click queued. Fails when there is none or it is disabled.
    ::testing::AssertionResult click(const QString &nameOrText) const
    {
        QWidget *target = find(nameOrText);
        if (!target)
            target = findByText<QAbstractButton>(nameOrText);
        if (!target)
            return ::testing::AssertionFailure() << "nothing shown to click: " << nameOrText.toStdString();
        if (!target->isEnabled())
            return ::testing::AssertionFailure() << describe(target).toStdString() << " is disabled";
        return click(target);
    }
    // Clicks `target` (a disabled one ignores it, as it would a user's
    // click) and runs what the click queued.
    static ::testing::AssertionResult click(QWidget *target)
    {
        ::testing::AssertionResult pressed = press(target);
        settle();
        return pressed;
    }
    // Clicks and returns at once, for a test that looks at what the click
    // itself did before anything queued runs.
    static ::testing::AssertionResult press(QWidget *target)
    {
        if (!target)
            return ::testing::AssertionFailure() << "no widget to click";
        QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
        return ::testing::AssertionSuccess();
    }

    // Types `text` key by key into the shown text field named `name` (an
    // AppInput or a line edit), after emptying it unless `append`.
    ::testing::AssertionResult type(const QString &name, const QString &text, bool append = false) const
    {
        ::testing::AssertionResult typed = typeInto(find(name), text, append);
        if (!typed)
            typed << " (" << name.toStdString() << ")";
        return typed;
    }
    static ::testing::AssertionResult typeInto(QWidget *field, const QString &text, bool append = false)
    {
        if (auto *input = qobject_cast<ui::AppInput *>(field)) {
            if (!append)
                input->setText({});
            if (QLineEdit *edit = input->lineEdit())
                QTest::keyClicks(edit, text);
            else
                QTest::keyClicks(input->editor(), text);
            return ::testing::AssertionSuccess();
        }
        if (auto *edit = qobject_cast<QLineEdit *>(field)) {
            if (!append) {
                edit->selectAll();
                edit->del();
            }
            QTest::keyClicks(edit, text);
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "no text field to type into";
    }

    // The snack bar showing now: its text (empty when none) and colour.
    QString snack() const
    {
        ui::SnackBar *bar = _window ? ui::SnackBar::current(_window) : nullptr;
        return bar ? bar->text() : QString();
    }
    SnackKind snackKind() const
    {
        ui::SnackBar *bar = _window ? ui::SnackBar::current(_window) : nullptr;
        return bar ? snackKindOf(bar->background()) : SnackKind::none;
    }
    bool waitForSnack(const QString &text, int timeoutMs = 5000) const
    {
        return waitUntil([&] { return snack() == text; }, timeoutMs);
    }
    bool waitForSnackStarting(const QString &text, int timeoutMs = 5000) const
    {
        return waitUntil([&] { return snack().startsWith(text); }, timeoutMs);
    }

    // "className 'objectName' in 'parent name'", for failure messages.
    static QString describe(const QWidget *w)
    {
        QString out = QString::fromLatin1(w->metaObject()->className());
        if (!w->objectName().isEmpty())
            out += QStringLiteral(" '%1'").arg(w->objectName());
        for (const QWidget *up = w->parentWidget(); up; up = up->parentWidget())
            if (!up->objectName().isEmpty()) {
                out += QStringLiteral(" in '%1'").arg(up->objectName());
                break;
            }
        return out;
    }

private:
    bool shown(const QWidget *w) const { return w == _window || w->isVisibleTo(_window); }

    template <typename T, typename Pred>
    T *first(Pred pred) const
    {
        for (QWidget *root : {dialog(), _page}) {
            if (!root)
                continue;
            if (T *self = qobject_cast<T *>(root); self && pred(self))
                return self;
            for (T *w : root->template findChildren<T *>())
                if (pred(w))
                    return w;
        }
        return nullptr;
    }

    QWidget *_window;
    QWidget *_page;
};

// Widgets whose text is known not to fit, by object name; each entry is a
// fault of its screen waiting for a fix, not a licence.
using ClipAllowList = QStringList;

// Whether `w` lies in a scroll area that scrolls sideways (a row of chips):
// it may stand past the window's edge until scrolled to.
inline bool scrollsSideways(const QWidget *w, const QWidget *root)
{
    for (const QWidget *up = w->parentWidget(); up && up != root; up = up->parentWidget()) {
        if (auto *area = qobject_cast<const QAbstractScrollArea *>(up); area && area->horizontalScrollBar()->maximum() > 0)
            return true;
    }
    return false;
}

// What is wrong with the text an ElidedLabel (a FittedLabel too) paints, or
// nothing: judged on the text it draws in the font it draws it in, laid out
// in its room as its painting does, against that room (painting clips to
// it) and the parents' visible area, in height as in width. It passes when
// the whole text shows, or a start of it ending in "…" with the whole text
// as the tooltip (followed by its kept end whole, when it has one).
inline std::optional<QString> elidedLabelFault(const ui::ElidedLabel *label, const QWidget *root)
{
    if (label->text().isEmpty())
        return std::nullopt;
    const QString shown = label->shownText();
    if (shown != label->text()) {
        const QString &end = label->keptEnd();
        if (!shown.endsWith(end))
            return QStringLiteral("shows \"%1\" without its end \"%2\" whole").arg(shown, end);
        if (!shown.chopped(end.size()).endsWith(QChar(0x2026)))
            return QStringLiteral("shows \"%1\", cut without \"…\"").arg(shown);
        if (label->toolTip() != ui::plainToolTip(label->text()))
            return QStringLiteral("shows \"%1\" without the whole text as its tooltip").arg(shown);
    }
    const bool wraps = label->wordWrap() && qobject_cast<const ui::FittedLabel *>(label);
    const QFontMetrics metrics(label->font());
    const QRect room = label->contentsRect();
    // The inked lines (ascent to descent, the leading between them), as
    // wide as they draw: a word too long for a line runs past the room.
    QSize drawn(metrics.horizontalAdvance(shown), metrics.height());
    if (wraps) {
        QTextLayout layout(shown, label->font());
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        qreal widest = 0;
        int lines = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(room.width());
            widest = qMax(widest, line.naturalTextWidth());
            ++lines;
        }
        layout.endLayout();
        drawn = QSize(int(std::ceil(widest)), lines * metrics.height() + (lines - 1) * metrics.leading());
    }
    const QRect text = QStyle::alignedRect(label->layoutDirection(), label->alignment(), drawn, room);
    const auto size = [](const QRect &r) { return QStringLiteral("%1x%2").arg(r.width()).arg(r.height()); };
    if (text.width() > room.width() + 1 || text.height() > room.height() + 1)
        return QStringLiteral("shows \"%1\" in %2 px, has %3").arg(shown, size(text), size(room));
    // Each parent clips its children to its rectangle, up to the window or
    // the page a scroll area moves (its hidden part can be scrolled to).
    QRect visible = label->rect();
    QPoint offset;
    for (const QWidget *w = label; w != root; w = w->parentWidget()) {
        const QWidget *up = w->parentWidget();
        if (!up)
            break;
        offset += w->pos();
        if (auto *area = qobject_cast<const QAbstractScrollArea *>(up->parentWidget()); area && area->viewport() == up)
            break;
        visible &= up->rect().translated(-offset);
    }
    if (!visible.adjusted(-1, -1, 1, 1).contains(text))
        return QStringLiteral("shows \"%1\" in %2 px, its parents show %3 of it")
            .arg(shown, size(text), size(visible & text));
    return std::nullopt;
}

// Shown labels and buttons under `root` whose text does not show: a one-line
// label or button whose text is wider than the room it gives it, and an
// ElidedLabel or FittedLabel as elidedLabelFault judges it. Word-wrapped
// plain labels and pictures are left out.
inline QStringList clippedTexts(QWidget *root, const ClipAllowList &allowed = {})
{
    QStringList out;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(root) || w->width() <= 0 || w->height() <= 0 || allowed.contains(w->objectName()))
            continue;
        // A text or button that runs past the window's left or right edge
        // cannot be read or reached, whatever its own room.
        const auto *textLabel = qobject_cast<QLabel *>(w);
        const auto *textButton = qobject_cast<QAbstractButton *>(w);
        if ((textLabel && !textLabel->text().isEmpty()) || (textButton && !textButton->text().isEmpty())) {
            const QRect inWindow(w->mapTo(root, QPoint(0, 0)), w->size());
            if ((inWindow.left() < 0 || inWindow.right() >= root->width()) && !scrollsSideways(w, root))
                out << QStringLiteral("%1 \"%2\" runs past the window's edge (%3 to %4 of %5)")
                           .arg(ScreenDriver::describe(w), textLabel ? textLabel->text() : textButton->text())
                           .arg(inWindow.left())
                           .arg(inWindow.right())
                           .arg(root->width());
        }
        if (auto *elided = qobject_cast<ui::ElidedLabel *>(w)) {
            if (const std::optional<QString> fault = elidedLabelFault(elided, root))
                out << QStringLiteral("%1 \"%2\" %3").arg(ScreenDriver::describe(w), elided->text(), *fault);
            continue;
        }
        const QFontMetrics metrics = w->fontMetrics();
        QString text;
        int need = 0;
        int room = w->contentsRect().width();
        if (auto *label = qobject_cast<QLabel *>(w)) {
            text = label->text();
            if (text.isEmpty() || label->wordWrap() || !label->pixmap().isNull())
                continue;
            const bool rich = label->textFormat() == Qt::RichText
                || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
            if (rich) {
                QTextDocument document;
                document.setDefaultFont(label->font());
                document.setDocumentMargin(0);
                document.setHtml(text);
                need = int(std::ceil(document.idealWidth()));
            } else {
                for (const QString &line : text.split(QLatin1Char('\n')))
                    need = qMax(need, metrics.horizontalAdvance(line));
            }
            room -= 2 * label->margin();
        } else if (qobject_cast<QPushButton *>(w) || qobject_cast<QToolButton *>(w)) {
            auto *button = static_cast<QAbstractButton *>(w);
            if (auto *tool = qobject_cast<QToolButton *>(w); tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
                continue;
            text = button->text();
            if (text.isEmpty())
                continue;
            QString shownText = text;
            shownText.remove(QRegularExpression(QStringLiteral("&(?!&)")));
            need = metrics.horizontalAdvance(shownText);
            if (!button->icon().isNull())
                need += button->iconSize().width();
        } else {
            continue;
        }
        if (need > room + 1)
            out << QStringLiteral("%1 \"%2\" needs %3 px, has %4").arg(ScreenDriver::describe(w), text).arg(need).arg(room);
    }
    return out;
}

// One of the four looks every screen is drawn in.
struct Look {
    bool dark = false;
    int width = 1280;

    QString name() const { return QStringLiteral("%1_%2").arg(width >= 1000 ? "wide" : "narrow", dark ? "dark" : "light"); }
};

// Light and dark, each 1280 and 500 wide (plus `extraWidths`, e.g. 360).
inline std::vector<Look> looks(std::initializer_list<int> extraWidths = {})
{
    std::vector<Look> out;
    for (const bool dark : {false, true}) {
        for (const int width : {1280, 500})
            out.push_back({dark, width});
        for (const int width : extraWidths)
            out.push_back({dark, width});
    }
    return out;
}

// Saves `image` as `name`.png in QUORVANE_SHOTS_DIR when it is set.
inline void saveShot(const QImage &image, const QString &name)
{
    const QString folder = qEnvironmentVariable("QUORVANE_SHOTS_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    image.save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// Draws `window` once its animations have ended and its picture stands
// still: fails the test naming every widget whose one-line text is cut (but
// those in `allowed`), saves the picture as `name` and gives it.
inline QImage render(QWidget *window, const QString &name, const ClipAllowList &allowed = {})
{
    settleAnimations(window);
    waitForStillPicture(window);
    const QImage image = window->grab().toImage();
    const QStringList cut = clippedTexts(window, allowed);
    EXPECT_TRUE(cut.isEmpty()) << name.toStdString() << " cuts text:\n" << cut.join(QLatin1Char('\n')).toStdString();
    saveShot(image, name);
    return image;
}

// Applies each look's theme, lets `show` size (or build) the window for it,
// and renders it as name_<wide|narrow>_<light|dark> (or name_<width>_... for
// extra widths). `show` gives the window to draw.
inline void renderLooks(const QString &name, const std::function<QWidget *(const Look &)> &show,
                        const ClipAllowList &allowed = {}, std::initializer_list<int> extraWidths = {})
{
    for (const Look &look : looks(extraWidths)) {
        ui::Theme::apply(look.dark);
        QWidget *window = show(look);
        SCOPED_TRACE(look.name().toStdString());
        if (!window) {
            ADD_FAILURE() << "nothing to draw for " << name.toStdString();
            continue;
        }
        const QString suffix = (look.width == 1280 || look.width == 500)
            ? look.name()
            : QStringLiteral("%1_%2").arg(look.width).arg(look.dark ? "dark" : "light");
        render(window, name + QLatin1Char('_') + suffix, allowed);
    }
}

} // namespace qv::test
