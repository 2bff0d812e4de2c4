#pragma once

#include "core/state/async_value.h"

#include <QStackedWidget>

#include <functional>

namespace qv::ui {

// The body of a page that follows a holder's value: a spinner until the
// first value comes, the error view after a failure, the empty content when
// the value has nothing to show, the content otherwise. The screen watches
// its holder and hands each value in; every part is built by the caller's
// factory (each page has its own texts), and the page shown before is
// dropped (deleted at the next event-loop turn).
//
//   _body = new AsyncBody(this);
//   ...  // on each value of the holder:
//   _body->show(value, AsyncBody::Parts<AnalyticsData>{
//       .empty = [this] { return buildEmpty(); },
//       .content = [this](const auto &figures) { return buildFigures(figures); },
//   });
//
// A list of rows stands on a `ListPage` (widgets/list_page.h) instead, whose
// status views this is.
class AsyncBody : public QStackedWidget {
    Q_OBJECT
public:
    enum class Shown { nothing, loading, error, empty, content };

    template <typename T>
    struct Parts {
        // The error view for a failure's text; a centred red "Error: …" when
        // not given.
        std::function<QWidget *(const QString &message)> error = {};
        // A centred spinner when not given.
        std::function<QWidget *()> loading = {};
        // Whether a value shows the empty content; a container's empty() when
        // not given.
        std::function<bool(const T &value)> isEmpty = {};
        // The content for an empty value; the content factory when not given.
        std::function<QWidget *()> empty = {};
        std::function<QWidget *(const T &value)> content = {};
    };

    explicit AsyncBody(QWidget *parent = nullptr);

    // Shows the part for `value`: the error wins over a value kept from
    // before the failure, a value kept while reloading stays shown.
    template <typename T>
    Shown show(const state::AsyncValue<T> &value, const Parts<T> &parts)
    {
        clearPages();
        if (value.hasError())
            return showPage(parts.error ? parts.error(value.errorMessage()) : errorView(value.errorMessage()),
                            Shown::error);
        if (!value.hasValue())
            return showPage(parts.loading ? parts.loading() : loadingView(), Shown::loading);
        const T &shownValue = value.value();
        if (parts.empty && isEmpty(shownValue, parts))
            return showPage(parts.empty(), Shown::empty);
        return showPage(parts.content(shownValue), Shown::content);
    }

    // Replaces the shown page by `page`.
    Shown showPage(QWidget *page, Shown kind);
    Shown shown() const { return _shown; }

    // The default parts: a spinner, and "Error: " and the message in red,
    // each in the middle of the page.
    QWidget *loadingView();
    QWidget *errorView(const QString &message);

private:
    template <typename T>
    static bool isEmpty(const T &value, const Parts<T> &parts)
    {
        if (parts.isEmpty)
            return parts.isEmpty(value);
        if constexpr (requires { value.empty(); })
            return value.empty();
        else
            return false;
    }

    void clearPages();

    Shown _shown = Shown::nothing;
};

} // namespace qv::ui
