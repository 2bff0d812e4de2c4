// The manage half of the Employees screen: the manage dialog, the
// confirmation of a role change or removal, and the branch assignment.
#include "screens/employees/employee_list_screen.h"

#include "core/constants/enums.h"
#include "core/utils/error_text.h"
#include "providers/auth_provider.h"
#include "providers/branch_provider.h"
#include "providers/employee_provider.h"
#include "widgets/common_widgets.h"
#include "widgets/dialog_card.h"
#include "widgets/elided_label.h"
#include "widgets/fonts.h"
#include "widgets/modal_overlay.h"
#include "widgets/snack_bar.h"
#include "widgets/spinner.h"
#include "widgets/style/scales.h"
#include "widgets/style/theme.h"
#include "widgets/text_roles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace qv::ui {

namespace {

// kDialogMaxWidth caps every dialog in this file through dialogLook. kDialogMinWidth is the floor
// that openWide asks for. The branch dialog's height cap makes a long branch list scroll inside
// the card instead of growing past the window.
constexpr int kDialogMaxWidth = 420;
constexpr int kDialogMinWidth = 380;
constexpr int kBranchDialogMaxHeight = 500;

// The manage, confirm and branch dialogs all share this look, so the maximum width is the only
// thing set apart from DialogLook's defaults.
DialogLook dialogLook()
{
    DialogLook look;
    look.maximumWidth = kDialogMaxWidth;
    return look;
}

// Opens the card at least kDialogMinWidth wide, as far as the window
// leaves room around it.
ModalOverlay *openWide(DialogCard *card, QWidget *context)
{
    // Subtracting 48 from the window width leaves a margin around the card. The min caps the floor
    // at 380, and the outer max keeps it from going negative. Example: a 400-wide window gives
    // min(380, 352) = 352; a 30-wide window gives max(0, -18) = 0.
    card->setMinimumWidth(std::max(0, std::min(kDialogMinWidth, context->window()->width() - 48)));
    return card->open(context);
}

// Adds one full-width choice row to the card's column. The "entry" key and the "danger" flag are
// set as dynamic properties, which Qt style sheets can match with attribute selectors. The danger
// flag is set only for the removal entry.
QPushButton *entry(DialogCard *card, const QString &text, const QString &key, bool danger = false)
{
    auto *button = new QPushButton(text, card);
    button->setObjectName(QStringLiteral("manageEntry"));
    button->setProperty("entry", key);
    button->setProperty("danger", danger);
    button->setFont(textFont(TextRole::bodyStrong));
    button->setCursor(Qt::PointingHandCursor);
    card->column()->addWidget(button);
    return button;
}

// The confirmation of a role change or removal: in the cloud it asks for
// the viewer's password again. Closes with true once the change is made;
// a failure keeps it open with its message.
class ConfirmActionDialog : public DialogCard {
public:
    // _blocked is shared with confirmAction. The overlay's result only carries true or false, so
    // writing a refusal reason into this string is how the dialog reports that it closed without
    // making a change.
    ConfirmActionDialog(state::ProviderContainer &container, EmployeeDto row, EmployeeAction action,
                        std::shared_ptr<QString> blocked)
        : DialogCard(QStringLiteral("confirmEmployeeActionDialog"), dialogLook())
        , _blocked(std::move(blocked))
        , _container(container)
        , _row(std::move(row))
        , _action(action)
    {
        useScreenStyle(this, ScreenStyle::employees);
        const bool removing = action == EmployeeAction::remove;
        addTitle(removing ? QStringLiteral("Remove Employee?") : QStringLiteral("Confirm Role Change"),
                 removing ? DialogAction::destructive : DialogAction::confirm);
        addMessage(removing ? QStringLiteral("This will revoke %1's access to your business.").arg(_row.fullName)
                            : QStringLiteral("This will change %1's role to %2.")
                                  .arg(_row.fullName, roleAfter(action).toUpper()));
        // The session kind is read once. The password field exists only in the cloud, so _password
        // stays null offline. Every use of it has to be guarded by !_offline, as submit does.
        _offline = _container.read(authProvider).isOfflineSession;
        if (!_offline) {
            _password = addTextField(QStringLiteral("Your Password"), QStringLiteral("confirmPasswordField"));
            _password->setObscureText(true);
        }
        _cancel = addAction(QStringLiteral("Cancel"), QStringLiteral("cancelButton"), DialogAction::cancel);
        dismissOn(_cancel);
        _confirm = addAction(removing ? QStringLiteral("Remove") : QStringLiteral("Confirm"),
                             QStringLiteral("confirmButton"),
                             removing ? DialogAction::destructive : DialogAction::confirm);
        // The confirm caption is kept so setBusy can blank the button while the spinner shows and
        // put the text back afterwards.
        _label = _confirm->text();
        // The click starts submit and does not keep its task. _busy is what stops a second click
        // from starting a second submit.
        connect(_confirm, &QPushButton::clicked, this, [this] { submit(); });
    }

private:
    // Disables both buttons, so neither Cancel nor a repeated confirm can cut into a running
    // action. The 16-pixel spinner is centred inside the confirm button by halving the leftover
    // width and height.
    void setBusy(bool busy)
    {
        _busy = busy;
        _cancel->setEnabled(!busy);
        _confirm->setEnabled(!busy);
        _confirm->setText(busy ? QString() : _label);
        if (busy && !_spinner) {
            _spinner = new Spinner(_confirm, 16, 2);
            _spinner->setObjectName(QStringLiteral("confirmSpinner"));
            _spinner->move((_confirm->width() - 16) / 2, (_confirm->height() - 16) / 2);
            _spinner->show();
        } else if (!busy && _spinner) {
            // Deleting through the QPointer nulls it, so a later setBusy(true) builds a fresh
            // spinner.
            delete _spinner;
        }
    }

    // Runs in this order: ignore repeats while busy, require a password in the cloud, re-check the
    // refusal against the notifier's current viewer, then apply the action. Success closes the
    // dialog with true. A refusal stores its reason in _blocked and closes with false. A failure
    // shows a snack bar and re-enables the buttons so the user can try again.
    QCoro::Task<> submit()
    {
        if (_busy)
            co_return;
        // The dialog can be destroyed while the action is awaited, so every step after the
        // co_await goes through self and checks it first.
        QPointer<ConfirmActionDialog> self(this);
        if (!_offline && _password->text().isEmpty()) {
            SnackBar::showError(this, QStringLiteral("Password is required"));
            co_return;
        }
        EmployeeNotifier *notifier = _container.notifier(employeeNotifierProvider);
        // The rules are checked again here, against the viewer as the notifier holds it at submit
        // time, not only when the manage dialog opened.
        if (auto refused = confirmRefusal(notifier->viewer(), _row)) {
            *_blocked = *refused;
            // The reason is stored even when no overlay is found; in that case the dialog stays
            // open.
            if (overlay())
                overlay()->finish(false);
            co_return;
        }
        setBusy(true);
        // Offline sessions send an empty password, because _password does not exist there.
        const QString password = _offline ? QString() : _password->text();
        try {
            auto applying = notifier->applyAction(_row, _action, password);
            co_await applying;
            if (self && self->overlay())
                self->overlay()->finish(true);
            co_return;
        } catch (const WrongPasswordError &) {
            if (self)
                SnackBar::showError(self, QStringLiteral("Incorrect password. Action denied."));
        } catch (...) {
            const QString reason = withoutExceptionPrefix(errorText(std::current_exception()));
            if (self)
                SnackBar::showError(self, QStringLiteral("Failed: ") + reason);
        }
        // Only failures reach this point, since success and refusal return earlier. The buttons
        // come back only when the user may retry.
        if (self)
            self->setBusy(false);
    }

    // Why the confirmation closed without a change, for the screen to show.
    std::shared_ptr<QString> _blocked;
    state::ProviderContainer &_container;
    EmployeeDto _row;
    EmployeeAction _action;
    bool _offline = false;
    bool _busy = false;
    AppInput *_password = nullptr;
    QPushButton *_cancel = nullptr;
    QPushButton *_confirm = nullptr;
    // A QPointer, so setBusy sees the spinner as gone once it has been deleted.
    QPointer<Spinner> _spinner;
    QString _label;
};

} // namespace

// Looks the row up by ID and stops silently if it is no longer listed. A viewer that
// manageDialogRefusal turns away gets the reason in a snack bar instead of the dialog. The dialog
// lists only the entries the rules allow, and each entry closes it with a Choice number. The
// chosen follow-up runs only after this dialog has closed.
QCoro::Task<> EmployeeListScreen::openManage(QString userId)
{
    // The screen can be destroyed while a dialog is open, so self is checked after each co_await
    // before the screen is touched.
    QPointer<EmployeeListScreen> self(this);
    const std::optional<EmployeeDto> found = rowOf(userId);
    if (!found)
        co_return;
    // The row is copied out of the optional and handed by value to the follow-up coroutines.
    const EmployeeDto row = *found;
    const EmployeeViewer who = viewer();
    if (auto refused = manageDialogRefusal(who, row)) {
        SnackBar::showError(this, *refused);
        co_return;
    }

    auto *card = new DialogCard(QStringLiteral("manageEmployeeDialog"), dialogLook());
    useScreenStyle(card, ScreenStyle::employees);
    auto *header = new QHBoxLayout;
    header->setSpacing(space::medium);
    auto *badge = new QLabel(employeeInitial(row.fullName), card);
    badge->setObjectName(QStringLiteral("employeeAvatar"));
    // The avatar is flagged for owners so styling can set it apart. Rows carry roles as text, so
    // the comparison is against the enum's name.
    badge->setProperty("owner", row.role == enumName(UserRole::owner));
    badge->setFixedSize(44, 44);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFont(textFont(TextRole::subtitle));
    header->addWidget(badge);
    auto *names = new QVBoxLayout;
    names->setSpacing(space::hairline);
    auto *name = new ElidedLabel(row.fullName, card);
    name->setObjectName(QStringLiteral("manageName"));
    name->setFont(textFont(TextRole::subtitle));
    names->addWidget(name);
    names->addWidget(textLabel(row.role.toUpper(), TextRole::small, TextTone::hint, card));
    header->addLayout(names, 1);
    card->column()->addLayout(header);

    // Choices are numbered from 1: branch 1, promote 2, demote 3, remove 4. The card finishes with
    // one of these numbers, and the switch below maps it back.
    enum Choice { branch = 1, promote, demote, remove };
    if (mayAssignBranch(who))
        card->finishOn(entry(card, QStringLiteral("Change Assigned Branch"), QStringLiteral("branch")), int(branch));
    // A manager row offers demotion and any other row offers promotion. The entry's key and its
    // Choice number follow the same test.
    if (mayChangeRole(who, row)) {
        const bool isManager = row.role == enumName(UserRole::manager);
        card->finishOn(entry(card, isManager ? QStringLiteral("Demote to Staff") : QStringLiteral("Promote to Manager"),
                             isManager ? QStringLiteral("demote") : QStringLiteral("promote")),
                       int(isManager ? demote : promote));
    }
    if (mayRemove(who, row))
        card->finishOn(entry(card, QStringLiteral("Remove from Business"), QStringLiteral("remove"), true),
                       int(remove));
    // Close dismisses the card without a value, so chosen comes back empty and no follow-up runs.
    card->dismissOn(card->addAction(QStringLiteral("Close"), QStringLiteral("closeButton"), DialogAction::cancel));
    openWide(card, this);
    auto shown = card->exec();
    const std::optional<QVariant> chosen = co_await std::move(shown);
    if (!self || !chosen)
        co_return;
    switch (chosen->toInt()) {
    case branch: {
        auto changing = changeBranch(row);
        co_await std::move(changing);
        break;
    }
    case promote:
    case demote:
    case remove: {
        // All three role and removal choices go through the same confirmation. Example: "Demote to
        // Staff" finishes with 3, which is neither remove (4) nor promote (2), so it maps to
        // EmployeeAction::demote.
        const EmployeeAction action = chosen->toInt() == remove ? EmployeeAction::remove
            : chosen->toInt() == promote                        ? EmployeeAction::promote
                                                                : EmployeeAction::demote;
        auto confirming = confirmAction(row, action);
        co_await std::move(confirming);
        break;
    }
    default:
        break;
    }
}

// Checks actionRefusal before opening anything, then waits for ConfirmActionDialog. A non-empty
// shared string means the dialog refused at submit time. A true result means the change was made.
// Any other result is a cancel and shows nothing.
QCoro::Task<> EmployeeListScreen::confirmAction(EmployeeDto row, EmployeeAction action)
{
    QPointer<EmployeeListScreen> self(this);
    if (auto refused = actionRefusal(viewer(), row)) {
        SnackBar::showError(this, *refused);
        co_return;
    }
    auto blocked = std::make_shared<QString>();
    auto *card = new ConfirmActionDialog(_container, row, action, blocked);
    // The overlay cannot be dismissed by clicking outside. Cancel is the user's way out, and
    // setBusy disables it while the action runs.
    openWide(card, this)->setDismissible(false);
    auto shown = card->exec();
    const std::optional<QVariant> done = co_await std::move(shown);
    if (!self)
        co_return;
    // The shared string is checked before the result, because a refusal closes with false and
    // would otherwise look like a cancel.
    if (!blocked->isEmpty()) {
        SnackBar::showError(this, *blocked);
        co_return;
    }
    if (done && done->toBool())
        SnackBar::showSuccess(this, action == EmployeeAction::remove ? QStringLiteral("Employee removed")
                                                                      : QStringLiteral("Role updated successfully"));
}

// Offers "Unassigned" plus each known branch as a checkable entry, ticking the current assignment,
// and passes the pick to updateBranch. The branch list is read once when the dialog opens.
QCoro::Task<> EmployeeListScreen::changeBranch(EmployeeDto row)
{
    QPointer<EmployeeListScreen> self(this);
    const auto list = _container.read(branchListProvider);
    // A list that is still loading and a list that failed are both treated as having no branches,
    // so only Unassigned is offered, with a note.
    const std::vector<db::Branch> branches =
        list.hasValue() && !list.hasError() ? list.value() : std::vector<db::Branch>{};

    auto *card = new DialogCard(QStringLiteral("assignBranchDialog"), dialogLook());
    useScreenStyle(card, ScreenStyle::employees);
    card->setMaximumHeight(kBranchDialogMaxHeight);
    card->addTitle(QStringLiteral("Assign Branch for ") + row.fullName);
    // Each entry finishes the card with its value. The tick and check icon only mark the current
    // assignment. Clicking any entry, ticked or not, closes the dialog and sends an update.
    const auto branchEntry = [card](QWidget *parent, QVBoxLayout *column, const QString &text, bool ticked,
                                    const QVariant &value) {
        auto *button = new QPushButton(text, parent);
        button->setObjectName(QStringLiteral("branchEntry"));
        button->setCheckable(true);
        button->setChecked(ticked);
        button->setFont(textFont(TextRole::bodyStrong));
        button->setCursor(Qt::PointingHandCursor);
        if (ticked)
            button->setIcon(materialIcon(QStringLiteral("check"), button->palette().color(QPalette::Highlight),
                                         iconSize::small));
        column->addWidget(button);
        card->finishOn(button, value);
    };
    // None stands for "Unassigned" in the answer.
    const QString unassigned = QStringLiteral("\x01unassigned");
    // A null branchId ticks Unassigned. Its marker value is compared with the answer further down
    // to tell it apart from branch IDs.
    branchEntry(card, card->column(), QStringLiteral("Unassigned"), !row.branchId, unassigned);
    if (branches.empty()) {
        card->addMessage(QStringLiteral("No branches available."));
    } else {
        auto *scroll = new QScrollArea(card);
        scroll->setObjectName(QStringLiteral("branchChoices"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        // Ticks the entry whose ID equals the row's branchId; an unassigned row ticks none of
        // these.
        for (const db::Branch &branch : branches)
            branchEntry(content, column, branch.name, row.branchId == branch.id, branch.id);
        column->addStretch(1);
        scroll->setWidget(content);
        // The scroll area takes the spare height. With the card capped at kBranchDialogMaxHeight,
        // a long list scrolls while the title and Close stay in view.
        card->column()->addWidget(scroll, 1);
    }
    card->dismissOn(card->addAction(QStringLiteral("Close"), QStringLiteral("closeButton"), DialogAction::cancel));
    openWide(card, this);
    auto shown = card->exec();
    const std::optional<QVariant> chosen = co_await std::move(shown);
    if (!self || !chosen)
        co_return;
    const QString value = chosen->toString();
    // The Unassigned marker maps back to nullopt, and every other answer is passed on as a branch
    // ID.
    auto updating = updateBranch(row, value == unassigned ? std::nullopt : std::optional<QString>(value));
    co_await std::move(updating);
}

// Asks the notifier to assign or clear the branch and reports the outcome in a snack bar. Every
// exception is caught here, and its text is shown without the exception prefix.
QCoro::Task<> EmployeeListScreen::updateBranch(EmployeeDto row, std::optional<QString> branchId)
{
    QPointer<EmployeeListScreen> self(this);
    try {
        auto assigning = _container.notifier(employeeNotifierProvider)->assignBranch(row, branchId);
        co_await std::move(assigning);
        // The success message names which of the two cases happened: an assignment when branchId
        // is set, otherwise an unassignment.
        if (self)
            SnackBar::showSuccess(this, branchId ? QStringLiteral("Employee assigned to branch successfully.")
                                                 : QStringLiteral("Employee unassigned from branch."));
    } catch (...) {
        const QString reason = withoutExceptionPrefix(errorText(std::current_exception()));
        if (self)
            SnackBar::showError(this, QStringLiteral("Failed to update branch: ") + reason);
    }
}

} // namespace qv::ui
