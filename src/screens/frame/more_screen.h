#pragma once

#include "core/state/container.h"
#include "providers/record_counts_provider.h"

#include <QString>
#include <QWidget>

#include <vector>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace qv::ui {

class ElidedLabel;

// Tab 4 of the main frame: the shop, four counts of the business's records,
// a search over the menu, the Reports card for administrators and the menu
// tiles by section. Every tile pushes its screen as a page.
class MoreScreen : public QWidget {
    Q_OBJECT
public:
    explicit MoreScreen(state::ProviderContainer &container, QWidget *parent = nullptr);
    ~MoreScreen() override;

    // For tests.
    QString searchQuery() const { return _query; }
    // The counts shown (customers, orders, services, items).
    RecordCounts shownCounts() const { return _counts; }
    // The titles of the tiles shown, in order.
    QStringList tileTitles() const;
    QStringList sectionNames() const;
    bool reportsCardShown() const;

private:
    void rebuild();
    void rebuildHeader();
    void rebuildTiles();
    void readCounts();
    void showCounts(const RecordCounts &counts);

    state::ProviderContainer &_container;
    QString _query;
    RecordCounts _counts;
    QLabel *_avatar;
    ElidedLabel *_shopName;
    ElidedLabel *_email;
    std::vector<QLabel *> _countLabels;
    QLineEdit *_search;
    QWidget *_reports;
    QWidget *_sections;
    QVBoxLayout *_sectionsLayout;
    std::vector<state::Subscription> _subscriptions;
};

// The columns of the More grid: the width / 212 rounded down, at least 2 and
// at most 4.
int moreColumns(int width);

} // namespace qv::ui
