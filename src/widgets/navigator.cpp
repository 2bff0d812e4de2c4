/*
 * Keeps a stack of routes above a home page in a stacked layout, each route pairing a page with a
 * completer that its pusher awaits. Every change first edits the route vector and shows the new
 * top through _showTop; only then are the old pages removed and their results completed, so the
 * new page is current before any pusher resumes. Pages that are let go are marked, hidden and
 * deleted later, and of() returns nullptr from inside them.
 */
#include "widgets/navigator.h"

#include <QStackedLayout>

namespace qv::ui {

Navigator::Navigator(QWidget *parent)
    : QWidget(parent)
    , _stack(new QStackedLayout(this))
{
    setObjectName(QStringLiteral("navigator"));
    _stack->setContentsMargins(0, 0, 0, 0);
}

Navigator::~Navigator()
{
    // Pushers still waiting resume with nothing.
    for (auto &route : _routes)
        route.result.complete(QVariant());
}

namespace {

// Set on a page the navigator let go: it waits for its deletion still a
// child of the navigator, and what runs on in it meanwhile (a save that
// finishes) must not reach the navigator.
constexpr char letGoProperty[] = "navigatorLetGo";

void letGo(QWidget *page)
{
    page->setProperty(letGoProperty, true);
    page->hide();
    page->deleteLater();
}

} // namespace

Navigator *Navigator::of(const QWidget *widget)
{
    // Walks up until it reaches the widget whose parent is a navigator; that widget is the page,
    // so its mark decides the answer.
    for (const QWidget *w = widget; w && w->parentWidget(); w = w->parentWidget()) {
        if (auto *navigator = qobject_cast<Navigator *>(w->parentWidget()))
            return w->property(letGoProperty).toBool() ? nullptr : navigator;
    }
    return nullptr;
}

void Navigator::setHome(QWidget *page)
{
    if (page == _home)
        return;
    QPointer<QWidget> old = _home;
    _home = page;
    if (page)
        _stack->insertWidget(0, page);
    // The new home goes in at index 0 before the old one leaves, so home stays the bottom page.
    if (old) {
        _stack->removeWidget(old);
        letGo(old);
    }
    _showTop();
}

QWidget *Navigator::top() const
{
    // Scans from the newest route and skips routes whose page is already deleted (a null
    // QPointer), falling back to home.
    for (auto it = _routes.rbegin(); it != _routes.rend(); ++it) {
        if (it->page)
            return it->page;
    }
    return _home;
}

QCoro::Task<QVariant> Navigator::push(QWidget *page)
{
    Route route{page, {}};
    _routes.push_back(route);
    _stack->addWidget(page);
    _showTop();
    // The task ends when _removeRoute or the destructor completes this route's result.
    return _showRoute(route);
}

QCoro::Task<QVariant> Navigator::_showRoute(Route route)
{
    co_return co_await route.result;
}

QCoro::Task<QVariant> Navigator::replace(QWidget *page, const QVariant &result)
{
    if (!_routes.empty()) {
        Route old = _routes.back();
        _routes.pop_back();
        Route route{page, {}};
        _routes.push_back(route);
        _stack->addWidget(page);
        _showTop();
        // The old route is removed only after its replacement is current, so its pusher resumes
        // with the new page already shown.
        _removeRoute(old, result);
        return _showRoute(route);
    }
    return push(page);
}

QCoro::Task<QVariant> Navigator::replaceAll(QWidget *page)
{
    auto old = std::exchange(_routes, {});
    Route route{page, {}};
    _routes.push_back(route);
    _stack->addWidget(page);
    _showTop();
    // Old routes are completed from the top down, each with an invalid value.
    for (auto it = old.rbegin(); it != old.rend(); ++it)
        _removeRoute(*it, QVariant());
    return _showRoute(route);
}

bool Navigator::pop(const QVariant &result)
{
    if (_routes.empty())
        return false;
    Route route = _routes.back();
    _routes.pop_back();
    _showTop();
    _removeRoute(route, result);
    return true;
}

void Navigator::popToHome()
{
    while (pop()) {
    }
}

void Navigator::_removeRoute(Route route, const QVariant &result)
{
    if (route.page) {
        _stack->removeWidget(route.page);
        letGo(route.page);
    }
    route.result.complete(result);
}

void Navigator::_showTop()
{
    QWidget *page = top();
    // topChanged is emitted even when the shown page stays the same.
    if (page && _stack->currentWidget() != page)
        _stack->setCurrentWidget(page);
    Q_EMIT topChanged(page);
}

} // namespace qv::ui
