#pragma once

#include "core/database/queries_catalogue.h"
#include "core/database/tables/branches.h"
#include "core/database/tables/shop_services.h"
#include "core/state/container.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <vector>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QAction;
class QToolButton;
class QVBoxLayout;

namespace qv::ui {

class FittedLabel;
class ListPageBase;
class ServiceSheet;

// The shop's price list: a summary of every service on offer, the five
// sold most, a search and a pricing-type filter over pages of 15 cards, and
// the sheet that adds, edits and removes services. Wide (a grid beside a
// side panel) from 1000 pixels on.
class ServicesScreen : public QWidget {
    Q_OBJECT
public:
    explicit ServicesScreen(state::ProviderContainer &container, QWidget *parent = nullptr);
    ~ServicesScreen() override;

    static constexpr int wideFrom = 1000;

    // The ids of the services on the page shown, in order.
    QStringList shownServiceIds() const { return _shownIds; }
    // Whether the list has been read (the content, not the spinner, shows).
    bool loaded() const;
    bool isWide() const { return _wide; }

    // Opens the sheet for a new service (none) or for `service`.
    void openSheet(const std::optional<db::ShopService> &service);
    // Opens the delete confirmation for `service`.
    void confirmDelete(const db::ShopService &service);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void reload();
    void render();
    void arrange(bool wide);
    void renderSummary(const std::vector<db::ShopService> &services);
    void renderMostAvailed();
    void renderPage(const std::vector<db::ShopService> &services);
    void placeFab();
    QWidget *buildContent();
    QWidget *buildSearchAndFilters();
    QWidget *buildFooter();
    QWidget *buildEmptyState(bool filtered);
    QWidget *buildCard(const db::ShopService &service, QWidget *parent);
    QString branchName(const QString &branchId) const;
    void openMenu(QToolButton *anchor, const db::ShopService &service);
    QCoro::Task<> runSheet(std::optional<db::ShopService> service);
    QCoro::Task<> save(QPointer<ServiceSheet> sheet, std::optional<db::ShopService> service);
    QCoro::Task<> runDelete(db::ShopService service);

    state::ProviderContainer &_container;
    std::vector<state::Subscription> _subscriptions;

    QString _search;
    std::optional<QString> _type;
    int _page = 1;
    bool _wide = false;
    // Under 600 pixels the tags go under the name, not beside it.
    bool _compact = false;
    // The wide grid's columns, and whether its cards are too narrow for a
    // tag column beside the name (then the tags go under it too).
    int _columns = 1;
    bool _tagsUnder = false;
    QStringList _shownIds;

    ListPageBase *_listPage = nullptr;
    QWidget *_content = nullptr;
    // The parts that move between the wide and the narrow arrangement.
    QWidget *_summary = nullptr;
    QWidget *_filters = nullptr;
    QWidget *_cards = nullptr;
    QWidget *_footer = nullptr;
    QWidget *_wideArea = nullptr;
    QVBoxLayout *_sideColumn = nullptr;
    QVBoxLayout *_gridColumn = nullptr;
    QWidget *_narrowArea = nullptr;
    QVBoxLayout *_narrowColumn = nullptr;
    QVBoxLayout *_narrowFooterSlot = nullptr;
    QVBoxLayout *_wideFooterSlot = nullptr;

    FittedLabel *_totalValue = nullptr;
    FittedLabel *_averageValue = nullptr;
    FittedLabel *_typesValue = nullptr;
    QVBoxLayout *_mostAvailed = nullptr;
    QLineEdit *_searchEdit = nullptr;
    QAction *_clearAction = nullptr;
    std::vector<QPushButton *> _chips;
    QLabel *_footerTotal = nullptr;
    QLabel *_pageLabel = nullptr;
    QToolButton *_previous = nullptr;
    QToolButton *_next = nullptr;
    QPushButton *_fab = nullptr;
};

} // namespace qv::ui
