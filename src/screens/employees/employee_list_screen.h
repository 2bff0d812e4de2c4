#pragma once

#include "core/staff/employee_rules.h"
#include "core/state/container.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <QCoro/QCoroTask>

#include <memory>
#include <vector>

class QPushButton;
class QToolButton;
class QWidget;

namespace qv::ui {

class FlowLayout;
template <typename Row>
class ListPage;

// The Employees screen: the business's people as cards, filtered by role
// and (in the cloud) by branch chips, sorted by name or role. Owners and
// managers open a person's work hours; a tap on a card a viewer may manage
// opens the manage dialog; owners add employees (a PIN user offline, an
// account in the cloud).
class EmployeeListScreen : public QWidget {
    Q_OBJECT
public:
    // The cards stand in two columns from this much room.
    static constexpr int kGridFrom = 900;

    explicit EmployeeListScreen(state::ProviderContainer &container, bool asPage = false, QWidget *parent = nullptr);
    ~EmployeeListScreen() override;

    // The IDs of the cards listed, in order.
    QStringList shownEmployeeIds() const;
    EmployeeFilters filters() const { return _filters; }
    EmployeeSort sort() const { return _sort; }
    // The chips shown, role chips first.
    QStringList chipLabels() const;

    void setSort(EmployeeSort sort);
    // Taps the shown chip with this label.
    void tapChip(const QString &label);

    QCoro::Task<> addEmployee();
    QCoro::Task<> openHours(QString userId);
    // The card's tap: the manage dialog, or why it does not open.
    QCoro::Task<> openManage(QString userId);
    QCoro::Task<> confirmAction(EmployeeDto row, EmployeeAction action);
    QCoro::Task<> changeBranch(EmployeeDto row);

private:
    void render();
    void renderChips();
    QWidget *buildCard(const EmployeeDto &row, QWidget *parent);
    QWidget *buildEmpty();
    QPushButton *addChip(FlowLayout *layout, QWidget *parent, const QString &label, std::optional<QString> value,
                         bool selected);
    std::optional<EmployeeDto> rowOf(const QString &userId) const;
    EmployeeViewer viewer() const;
    QCoro::Task<> updateBranch(EmployeeDto row, std::optional<QString> branchId);

    state::ProviderContainer &_container;
    QToolButton *_sortButton = nullptr;
    QWidget *_chipStrip = nullptr;
    QWidget *_roleChips = nullptr;
    QWidget *_branchChips = nullptr;
    ListPage<EmployeeDto> *_page = nullptr;
    QPushButton *_fab = nullptr;
    EmployeeFilters _filters;
    EmployeeSort _sort = EmployeeSort::nameAsc;
    std::vector<state::Subscription> _subscriptions;
};

} // namespace qv::ui
