#pragma once

#include "core/state/completer.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

class QStackedLayout;

namespace qv::ui {

// The page stack of the window. The bottom page (home) is set by the root
// view; screens push full pages above it and may wait for the value a page
// is popped with:
//
//   QPointer<Self> self(this);
//   const QVariant picked = co_await Navigator::of(this)->push(new PickerScreen(...));
//   if (!self) co_return;          // act only while this page is still shown
//
// Pushed pages are owned by the navigator and deleted after they are popped.
class Navigator : public QWidget {
    Q_OBJECT
public:
    explicit Navigator(QWidget *parent = nullptr);
    ~Navigator() override;

    // The nearest navigator that holds `widget`; nullptr within a page it
    // has let go (popped, replaced or removed) and not yet deleted.
    static Navigator *of(const QWidget *widget);

    // Replaces the bottom page; pages pushed above it stay.
    void setHome(QWidget *page);
    QWidget *home() const { return _home; }
    // The page shown: the last pushed page, or home.
    QWidget *top() const;
    // Pages above home.
    int depth() const { return int(_routes.size()); }
    bool canPop() const { return !_routes.empty(); }

    // Shows page above the others. The task ends with the value the page is
    // popped with (an invalid QVariant when popped without one, replaced or
    // removed). Ignoring the task is fine.
    QCoro::Task<QVariant> push(QWidget *page);
    // Like push, reading the result as T; nothing when absent or of another type.
    template <typename T>
    QCoro::Task<std::optional<T>> pushFor(QWidget *page)
    {
        const QVariant value = co_await push(page);
        if (!value.isValid() || !value.canConvert<T>())
            co_return std::nullopt;
        co_return value.value<T>();
    }
    // Puts page in place of the top page, whose pusher gets `result`.
    // With nothing pushed it is a plain push.
    QCoro::Task<QVariant> replace(QWidget *page, const QVariant &result = {});
    // Removes every pushed page, then pushes page.
    QCoro::Task<QVariant> replaceAll(QWidget *page);
    // Removes the top pushed page and hands `result` to its pusher; false
    // when only home is left.
    bool pop(const QVariant &result = {});
    // Removes every pushed page.
    void popToHome();

Q_SIGNALS:
    void topChanged(QWidget *page);

private:
    struct Route {
        QPointer<QWidget> page;
        state::Completer<QVariant> result;
    };

    QCoro::Task<QVariant> _showRoute(Route route);
    void _removeRoute(Route route, const QVariant &result);
    void _showTop();

    QStackedLayout *_stack;
    QPointer<QWidget> _home;
    std::vector<Route> _routes;
};

} // namespace qv::ui
