#pragma once

#include "core/state/container.h"
#include "providers/activity_log_provider.h"

#include <QString>
#include <QWidget>

#include <vector>

class QLineEdit;
class QToolButton;

namespace qv::ui {

template <typename Row>
class ListPage;

// "Activity Logs": the audit trail of the signed-in business, searched by
// action, user or reason, sorted by date or action, 15 lines a page. The
// search, sort and page start afresh at each opening.
class ActivityLogScreen : public QWidget {
    Q_OBJECT
public:
    explicit ActivityLogScreen(state::ProviderContainer &container, bool asPage = true, QWidget *parent = nullptr);
    ~ActivityLogScreen() override;

    // What the screen shows now: the page's lines, the count and the pages.
    const ActivityLogPage &shown() const { return _shown; }
    void setSort(ActivityLogSort sort);

private:
    void render();
    QWidget *buildCard(const ActivityLogWithUser &line, QWidget *parent);
    QWidget *buildFooter(QWidget *parent);
    QWidget *buildEmpty();
    void goToPage(int page);

    state::ProviderContainer &_container;
    QLineEdit *_search = nullptr;
    QToolButton *_sortButton = nullptr;
    // The filter cuts out the page of lines; the pager is the list's last entry.
    ListPage<ActivityLogWithUser> *_page = nullptr;
    QString _searchQuery;
    ActivityLogSort _sort = ActivityLogSort::dateDesc;
    int _currentPage = 1;
    ActivityLogPage _shown;
    std::vector<state::Subscription> _subscriptions;
};

} // namespace qv::ui
