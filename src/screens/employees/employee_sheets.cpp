/*
 * Builds the two sheets the Employees screen opens. The first is a form that adds an employee: a
 * PIN user in an offline session, or an account with a temporary password and the owner's password
 * in the cloud. The second is a read-only list of one person's shifts for each period. Each sheet
 * is a QFrame that narrowSheet wraps in a holder, which centres it and caps its width before
 * showSheet shows it; the static open functions create, wrap and await the sheet. Both sheets
 * subscribe to providers in their constructors and clear the subscriptions at the start of their
 * destructors.
 */
#include "screens/employees/employee_sheets.h"

#include "core/constants/enums.h"
#include "core/utils/clock.h"
#include "core/utils/error_text.h"
#include "providers/auth_provider.h"
#include "providers/branch_provider.h"
#include "providers/employee_provider.h"
#include "widgets/bottom_sheet.h"
#include "widgets/common_widgets.h"
#include "widgets/content_button.h"
#include "widgets/snack_bar.h"
#include "widgets/spinner.h"
#include "widgets/style/palette.h"
#include "widgets/style/scales.h"
#include "widgets/style/theme.h"
#include "widgets/text_roles.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace qv::ui {

namespace {

// The sheet in the middle of a see-through holder as wide as the overlay
// makes it; a tall holder asks for all the height the overlay allows.
class SheetHolder : public QWidget {
public:
    // The sheet sits between two stretches of weight 1 against its own 1000, so it fills the row
    // up to its maximum width and any leftover is split evenly as side margins.
    SheetHolder(QFrame *sheet, int maxWidth, bool tall)
        : _sheet(sheet)
        , _maxWidth(maxWidth)
        , _tall(tall)
    {
        setObjectName(QStringLiteral("sheetHolder"));
        sheet->setParent(this);
        sheet->setMaximumWidth(maxWidth);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        row->addStretch(1);
        row->addWidget(sheet, 1000);
        row->addStretch(1);
    }
    QSize sizeHint() const override
    {
        const QSize hint = _sheet->sizeHint();
        // The width hint is always exactly _maxWidth, because min(max(w, m), m) is m for any w; a
        // 450 hint with a 600 maximum gives 600. A tall holder reports a height of 100000 so the
        // overlay gives it all the height it allows.
        return {std::min(std::max(hint.width(), _maxWidth), _maxWidth), _tall ? 100000 : hint.height()};
    }
    // Tall holders opt out of height-for-width so their huge fixed hint governs. Otherwise the
    // height follows the sheet at the width it will really get, capped at _maxWidth.
    bool hasHeightForWidth() const override { return !_tall && _sheet->hasHeightForWidth(); }
    int heightForWidth(int width) const override { return _sheet->heightForWidth(std::min(width, _maxWidth)); }

private:
    QFrame *_sheet;
    int _maxWidth;
    bool _tall;
};

// Dates and times below use this fixed US English locale, so day names, month names and AM/PM
// markers do not change with the system locale. The single static instance is built on first use.
const QLocale &usLocale()
{
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

// A 1-pixel-high frame with no frame shape set, so it draws nothing of its own; its object name is
// what styling can match.
QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setObjectName(QStringLiteral("employeeSheetDivider"));
    line->setFixedHeight(1);
    return line;
}

} // namespace

// The new holder takes ownership of the sheet by reparenting it. The caller shows and owns the
// holder.
QWidget *narrowSheet(QFrame *sheet, int maxWidth, bool tall)
{
    return new SheetHolder(sheet, maxWidth, tall);
}

// ---- add sheet ----

EmployeeAddSheet::EmployeeAddSheet(state::ProviderContainer &container, QWidget *parent)
    : QFrame(parent)
    , _container(container)
{
    // WA_StyledBackground lets a style sheet paint this frame's background.
    setObjectName(QStringLiteral("employeeAddSheet"));
    useScreenStyle(this, ScreenStyle::employees);
    setAttribute(Qt::WA_StyledBackground);
    // The session kind is read once and decides which fields exist. The other mode's field
    // pointers stay null for the sheet's whole life, and submit branches on _offline in the same
    // way.
    _offline = _container.read(authProvider).isOfflineSession;

    // The form scrolls when the window is too low for it.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("addSheetScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The form lives inside the scroll area. sizeHint reports the form's hint, so the holder sizes
    // to the whole form and scrolling starts only when the window is too low for it.
    _form = new QWidget;
    _form->setObjectName(QStringLiteral("addSheetForm"));
    auto *column = new QVBoxLayout(_form);
    column->setContentsMargins(space::xlarge, space::xlarge, space::xlarge, space::xlarge);
    column->setSpacing(space::regular);
    auto *title = textLabel(QStringLiteral("Add New Employee"), TextRole::title, this);
    title->setObjectName(QStringLiteral("addEmployeeTitle"));
    column->addWidget(title);

    _name = new AppInput(QStringLiteral("Full Name"), this);
    _name->setObjectName(QStringLiteral("employeeNameField"));
    _name->setIconName(QStringLiteral("person"));
    column->addWidget(_name);

    column->addWidget(textLabel(QStringLiteral("Role"), TextRole::label, this));
    _role = new QComboBox(this);
    _role->setObjectName(QStringLiteral("employeeRoleField"));
    // Owner is not among the offered roles. Each item carries the enum's name as its data, and
    // submit sends that name on.
    for (const UserRole role : {UserRole::manager, UserRole::cashier, UserRole::staff, UserRole::delivery})
        _role->addItem(enumLabel(role), enumName(role));
    // Staff is preselected by looking up the item whose data is its name.
    _role->setCurrentIndex(_role->findData(enumName(UserRole::staff)));
    column->addWidget(_role);

    if (_offline) {
        _pin = new AppInput(QStringLiteral("4-Digit Login PIN"), this);
        _pin->setObjectName(QStringLiteral("employeePinField"));
        _pin->setIconName(QStringLiteral("pin"));
        _pin->setKeyboardType(InputKind::number);
        _pin->setObscureText(true);
        column->addWidget(_pin);
    } else {
        _email = new AppInput(QStringLiteral("Email"), this);
        _email->setObjectName(QStringLiteral("employeeEmailField"));
        _email->setIconName(QStringLiteral("email"));
        _email->setKeyboardType(InputKind::email);
        column->addWidget(_email);
        _temporaryPassword = new AppInput(QStringLiteral("Temporary Password"), this);
        _temporaryPassword->setObjectName(QStringLiteral("temporaryPasswordField"));
        _temporaryPassword->setIconName(QStringLiteral("lock"));
        _temporaryPassword->setObscureText(true);
        column->addWidget(_temporaryPassword);

        column->addWidget(textLabel(QStringLiteral("Assign to Branch (Optional)"), TextRole::label, this));
        _branch = new QComboBox(this);
        _branch->setObjectName(QStringLiteral("employeeBranchField"));
        // The blank first item has no data. An invalid QVariant is how submit tells "no branch"
        // apart from a chosen one, so leaving the blank item selected sends nullopt.
        _branch->addItem(QString(), QVariant());
        const auto branches = _container.read(branchListProvider);
        // Without a value, for example while the list is still loading, only the blank choice is
        // offered. The list is not read again while the sheet stays open.
        if (branches.hasValue()) {
            for (const db::Branch &branch : branches.value())
                _branch->addItem(branch.name, branch.id);
        }
        column->addWidget(_branch);

        column->addWidget(divider(this));
        column->addWidget(textLabel(QStringLiteral("Security Confirmation"), TextRole::heading, this));
        auto *note = textLabel(QStringLiteral("Enter your Owner password to authorize this account creation."),
                               TextRole::small, TextTone::hint, this);
        note->setWordWrap(true);
        column->addWidget(note);
        _ownPassword = new AppInput(QStringLiteral("Your Password"), this);
        _ownPassword->setObjectName(QStringLiteral("ownPasswordField"));
        _ownPassword->setIconName(QStringLiteral("shield"));
        _ownPassword->setObscureText(true);
        column->addWidget(_ownPassword);
    }

    _create = new PrimaryButton(QStringLiteral("Create Employee"), this);
    _create->setObjectName(QStringLiteral("createEmployeeButton"));
    // Starts submit without keeping its task. _submitting and the auth loading flag guard against
    // a second run.
    _create->setOnPressed([this] { submit(); });
    column->addSpacing(space::small);
    column->addWidget(_create);
    scroll->setWidget(_form);
    outer->addWidget(scroll);

    // Runs on each auth change so the create button shows loading while either this sheet's own
    // submit or an auth operation is in progress.
    _subscriptions.push_back(_container.listen(
        authProvider,
        [this](const AuthState &auth) { _create->setLoading(_submitting || auth.isLoading); }, true));
}

EmployeeAddSheet::~EmployeeAddSheet()
{
    // Subscriptions are dropped before anything else is torn down, so no auth listener runs
    // against a sheet that is being destroyed.
    _subscriptions.clear();
}

QSize EmployeeAddSheet::sizeHint() const
{
    return _form->sizeHint();
}

void EmployeeAddSheet::finish()
{
    finishSheet(this, true);
}

// Ignores the call while a submit or an auth operation is running, validates the current mode's
// fields, then calls the notifier. On success the sheet finishes and the message goes to the
// window. On failure the sheet stays open with its inputs intact and the button state restored.
QCoro::Task<> EmployeeAddSheet::submit()
{
    if (_submitting || _container.read(authProvider).isLoading)
        co_return;
    QPointer<EmployeeAddSheet> self(this);
    // An item without data falls back to staff. Every item added above has data, so this fallback
    // only guards against an empty selection.
    const QString role = _role->currentData().toString().isEmpty() ? enumName(UserRole::staff)
                                                                     : _role->currentData().toString();
    EmployeeNotifier *notifier = _container.notifier(employeeNotifierProvider);
    if (_offline) {
        // The name is trimmed, so a name of only spaces counts as empty. The PIN must pass
        // isFourDigitPin.
        if (_name->text().trimmed().isEmpty() || !isFourDigitPin(_pin->text())) {
            SnackBar::showError(this, QStringLiteral("Name and 4-digit PIN are required"));
            co_return;
        }
    } else if (_name->text().trimmed().isEmpty() || _email->text().trimmed().isEmpty()
               || _temporaryPassword->text().isEmpty() || _ownPassword->text().isEmpty()) {
        // In the cloud, the name and email are checked after trimming, the two passwords only for
        // emptiness, and the branch is optional.
        SnackBar::showError(this, QStringLiteral("All fields are required"));
        co_return;
    }

    _submitting = true;
    _create->setLoading(true);
    QWidget *window = this->window();
    // The window is captured before awaiting, because finish closes the sheet and the success
    // message still needs a parent. The QPointer guards the window as well.
    QPointer<QWidget> screenWindow(window);
    try {
        if (_offline) {
            auto adding = notifier->addOfflineEmployee(_name->text(), role, _pin->text());
            // If the sheet was destroyed while awaiting, neither finish nor the success message
            // runs.
            co_await adding;
            if (self) {
                self->finish();
                if (screenWindow)
                    SnackBar::showSuccess(screenWindow, QStringLiteral("Offline employee created successfully!"), true);
            }
        } else {
            // An invalid branch item becomes nullopt and any other becomes that branch's ID
            // string. The role goes last.
            CloudEmployeeFields fields{_name->text(), _email->text(), _temporaryPassword->text(), _ownPassword->text(),
                                       _branch->currentData().isValid()
                                           ? std::optional<QString>(_branch->currentData().toString())
                                           : std::nullopt,
                                       role};
            auto adding = notifier->addCloudEmployee(std::move(fields));
            const CloudEmployeeOutcome outcome = co_await adding;
            if (self) {
                self->finish();
                if (screenWindow) {
                    // The outcome separates a full success from an account that was created but
                    // whose role could not be set. Both close the sheet; the second shows a
                    // warning instead of a success message.
                    if (outcome == CloudEmployeeOutcome::created)
                        SnackBar::showSuccess(screenWindow, QStringLiteral("Employee created successfully!"), true);
                    else
                        SnackBar::showWarning(screenWindow,
                                              QStringLiteral("Employee created, but the role could not be set: "
                                                             "they start as Laundry Staff."),
                                              true);
                }
            }
        }
    } catch (...) {
        // The error text is built before the self check, since it needs only the exception.
        const QString reason = withoutExceptionPrefix(errorText(std::current_exception()));
        if (self) {
            self->_submitting = false;
            // Loading is reset to the auth state's current flag rather than to false, so an auth
            // operation that is still running keeps the button loading, in line with the listener.
            self->_create->setLoading(self->_container.read(authProvider).isLoading);
            SnackBar::showError(self, QStringLiteral("Failed: ") + reason);
        }
    }
}

QCoro::Task<> EmployeeAddSheet::open(QWidget *context, state::ProviderContainer &container)
{
    // Capped at 600 wide and not tall, so the holder's height follows the form's height for the
    // given width.
    auto shown = showSheet(context, narrowSheet(new EmployeeAddSheet(container), 600));
    co_await std::move(shown);
}

// ---- hours sheet ----

EmployeeHoursSheet::EmployeeHoursSheet(state::ProviderContainer &container, QString userId, QString employeeName,
                                       QWidget *parent)
    : QFrame(parent)
    , _container(container)
    , _userId(std::move(userId))
    , _openedAt(Clock::now())
{
    setObjectName(QStringLiteral("employeeHoursSheet"));
    useScreenStyle(this, ScreenStyle::employees);
    setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(space::xlarge, space::xlarge, space::xlarge, 0);
    column->setSpacing(space::small);
    column->addWidget(textLabel(QStringLiteral("Work Hours"), TextRole::small, TextTone::hint, this));
    auto *name = textLabel(employeeName, TextRole::headline, this);
    name->setObjectName(QStringLiteral("hoursEmployeeName"));
    name->setWordWrap(true);
    column->addWidget(name);

    _tabs = new QTabBar(this);
    _tabs->setObjectName(QStringLiteral("hoursTabs"));
    _tabs->setDrawBase(false);
    _tabs->setExpanding(false);
    _tabs->setUsesScrollButtons(true);
    _pages = new QStackedWidget(this);
    _pages->setObjectName(QStringLiteral("hoursPages"));
    // Pages are added in this order and later found by int(filter) in renderPage and totalText, so
    // this list's order must match the filters' integer values.
    for (const DurationFilter filter :
         {DurationFilter::daily, DurationFilter::weekly, DurationFilter::biWeekly, DurationFilter::monthly}) {
        _tabs->addTab(durationFilterLabel(filter));
        auto *page = new QWidget(_pages);
        page->setObjectName(QStringLiteral("hoursPage"));
        auto *layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, space::small, 0, 0);
        _pages->addWidget(page);
    }
    column->addWidget(_tabs);
    column->addWidget(_pages, 1);
    // The tab bar is the only thing that switches pages. Both the bar and the stack start on index
    // 0, so they agree from the start.
    connect(_tabs, &QTabBar::currentChanged, _pages, &QStackedWidget::setCurrentIndex);

    // Each period is read afresh whenever the sheet opens: its start is part
    // of the key.
    for (const DurationFilter filter :
         {DurationFilter::daily, DurationFilter::weekly, DurationFilter::biWeekly, DurationFilter::monthly}) {
        const auto holder = employeeHoursProvider(hoursKey(filter));
        // Each of the four subscriptions rebuilds only its own period's page.
        _subscriptions.push_back(_container.listen(holder, [this, filter](const auto &) { renderPage(filter); }, true));
    }
}

EmployeeHoursKey EmployeeHoursSheet::hoursKey(DurationFilter filter) const
{
    // The start is computed from the moment the sheet opened, not from the current time. A period
    // therefore keeps the same key, and the same subscription, for as long as the sheet stays
    // open, even across a period boundary.
    return {_userId, filter, periodStart(filter, _openedAt)};
}

EmployeeHoursSheet::~EmployeeHoursSheet()
{
    _subscriptions.clear();
}

QString EmployeeHoursSheet::totalText(DurationFilter filter) const
{
    // Returns an empty string while the page shows loading, an error or no shifts, because only a
    // filled page has the hoursTotal label.
    QWidget *page = _pages->widget(int(filter));
    auto *total = page->findChild<QLabel *>(QStringLiteral("hoursTotal"));
    return total ? total->text() : QString();
}

void EmployeeHoursSheet::renderPage(DurationFilter filter)
{
    QWidget *page = _pages->widget(int(filter));
    QLayout *layout = page->layout();
    // Empties the page before rebuilding it. Removed widgets are deleted with deleteLater, so they
    // stay valid until control returns to the event loop.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    // The checks run in order: an error first, then a missing value (loading), then an empty list,
    // and only then the total and the shift cards.
    const auto value = _container.read(employeeHoursProvider(hoursKey(filter)));
    if (value.hasError()) {
        auto *error = textLabel(QStringLiteral("Error: ") + value.errorMessage(), TextRole::body, TextTone::danger, page);
        error->setObjectName(QStringLiteral("hoursError"));
        error->setWordWrap(true);
        error->setAlignment(Qt::AlignCenter);
        layout->addWidget(error);
        return;
    }
    if (!value.hasValue()) {
        auto *loading = new Spinner(page);
        loading->setObjectName(QStringLiteral("hoursLoading"));
        layout->addWidget(loading);
        layout->setAlignment(loading, Qt::AlignCenter);
        return;
    }
    const std::vector<db::Shift> &shifts = value.value();
    if (shifts.empty()) {
        auto *empty = textLabel(QStringLiteral("No shifts recorded for this period."), TextRole::body, TextTone::hint,
                                page);
        empty->setObjectName(QStringLiteral("hoursEmpty"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setWordWrap(true);
        layout->addWidget(empty);
        return;
    }
    auto *scroll = new QScrollArea(page);
    scroll->setObjectName(QStringLiteral("hoursList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    auto *list = new QVBoxLayout(content);
    list->setContentsMargins(0, 0, 0, space::xlarge);
    list->setSpacing(space::medium);

    auto *totalBox = new QFrame(content);
    totalBox->setObjectName(QStringLiteral("hoursTotalBox"));
    auto *totalRow = new QHBoxLayout(totalBox);
    totalRow->setContentsMargins(space::regular, space::medium, space::regular, space::medium);
    auto *caption = textLabel(QStringLiteral("Total Hours Worked:"), TextRole::bodyStrong, totalBox);
    caption->setWordWrap(true);
    totalRow->addWidget(caption, 1);
    // The total is computed from the same shifts that are listed below it.
    auto *total = textLabel(totalHoursText(shifts), TextRole::title, TextTone::primary, totalBox);
    total->setObjectName(QStringLiteral("hoursTotal"));
    totalRow->addWidget(total);
    list->addWidget(totalBox);
    for (const db::Shift &shift : shifts)
        list->addWidget(shiftCard(shift, content));
    list->addStretch(1);
    scroll->setWidget(content);
    layout->addWidget(scroll);
}

QWidget *EmployeeHoursSheet::shiftCard(const db::Shift &shift, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("hoursShiftCard"));
    card->setProperty("shiftId", shift.id);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(space::medium, space::medium, space::medium, space::medium);
    row->setSpacing(space::medium);

    // The length is split into whole hours and leftover minutes; 135 minutes shows as "2h" and
    // "15m".
    const qint64 minutes = shiftMinutes(shift);
    auto *lengthBox = new QFrame(card);
    lengthBox->setObjectName(QStringLiteral("hoursLengthBox"));
    lengthBox->setMinimumWidth(64);
    auto *lengthColumn = new QVBoxLayout(lengthBox);
    lengthColumn->setContentsMargins(space::small, space::small, space::small, space::small);
    lengthColumn->setSpacing(0);
    auto *hours = textLabel(QStringLiteral("%1h").arg(minutes / 60), TextRole::heading, TextTone::primary, lengthBox);
    hours->setObjectName(QStringLiteral("shiftHours"));
    hours->setAlignment(Qt::AlignCenter);
    auto *rest = textLabel(QStringLiteral("%1m").arg(minutes % 60), TextRole::small, TextTone::primary, lengthBox);
    rest->setObjectName(QStringLiteral("shiftMinutes"));
    rest->setAlignment(Qt::AlignCenter);
    lengthColumn->addWidget(hours);
    lengthColumn->addWidget(rest);
    row->addWidget(lengthBox);

    auto *text = new QVBoxLayout;
    text->setSpacing(space::hairline);
    // The clock-in time is converted to local time once, and both the date line and the In line
    // use it.
    const QDateTime in = shift.clockIn.toLocalTime();
    // Day name, abbreviated month, two-digit day and four-digit year, in the fixed locale.
    auto *date = textLabel(usLocale().toString(in, QStringLiteral("ddd, MMM dd, yyyy")), TextRole::subtitle, card);
    date->setObjectName(QStringLiteral("shiftDate"));
    text->addWidget(date);
    // Adds one icon-and-text row to the text column, and names the label so it can be found by its
    // object name.
    const auto timeLine = [&](const QString &icon, QRgb color, const QString &line, const QString &name) {
        auto *lineRow = new QHBoxLayout;
        lineRow->setSpacing(space::tiny);
        lineRow->addWidget(iconLabel(icon, QColor::fromRgba(color), iconSize::small, card));
        auto *label = textLabel(line, TextRole::small, TextTone::muted, card);
        label->setObjectName(name);
        lineRow->addWidget(label, 1);
        text->addLayout(lineRow);
    };
    timeLine(QStringLiteral("login"), colors::green, QStringLiteral("In: ") + usLocale().toString(in, QStringLiteral("hh:mm AP")),
             QStringLiteral("shiftIn"));
    // A shift without a clock-out time is still open and shows "Out: --".
    timeLine(QStringLiteral("logout"), colors::red,
             shift.clockOut ? QStringLiteral("Out: ")
                     + usLocale().toString(shift.clockOut->toLocalTime(), QStringLiteral("hh:mm AP"))
                            : QStringLiteral("Out: --"),
             QStringLiteral("shiftOut"));
    row->addLayout(text, 1);
    return card;
}

QCoro::Task<> EmployeeHoursSheet::open(QWidget *context, state::ProviderContainer &container, QString userId,
                                       QString employeeName)
{
    // A tall holder takes the full height, and the page's own scroll area handles long shift
    // lists.
    auto shown = showSheet(context, narrowSheet(new EmployeeHoursSheet(container, std::move(userId),
                                                                       std::move(employeeName)),
                                                600, true));
    co_await std::move(shown);
}

} // namespace qv::ui
