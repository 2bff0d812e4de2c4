/*
 * Builds the add-expense bottom sheet and runs its save. The constructor lays out the amount, a
 * date button, category and payment method combo boxes, the description and the save button, plus
 * a hidden busy layer. pickDay replaces the held date through setExpenseDate. submit checks the
 * amount, packs the fields with that date and awaits the caller's ExpenseSave, showing the busy
 * layer meanwhile and closing the sheet only on success. open wraps a new sheet in showFormSheet
 * and yields whether it saved.
 */
#include "screens/expenses/expense_sheet.h"

#include "core/constants/enums.h"
#include "core/expenses/expense_rules.h"
#include "core/utils/clock.h"
#include "core/utils/money_utils.h"
#include "widgets/bottom_sheet.h"
#include "widgets/common_widgets.h"
#include "widgets/content_button.h"
#include "widgets/date_time_pickers.h"
#include "widgets/fonts.h"
#include "widgets/number_text.h"
#include "widgets/snack_bar.h"
#include "widgets/spinner.h"
#include "widgets/style/palette.h"
#include "widgets/style/scales.h"
#include "widgets/style/theme.h"
#include "widgets/text_roles.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace qv::ui {

namespace {

QString dayText(const QDateTime &date)
{
    // A fixed English locale keeps month abbreviations the same whatever the system language; only
    // the date part is shown, so a picked midnight and the opening moment look alike.
    return QLocale(QLocale::English).toString(date.date(), QStringLiteral("MMM dd, yyyy"));
}

} // namespace

// Until a day is picked, _date holds the moment the sheet was built, time included, so an
// untouched sheet saves that moment.
ExpenseSheet::ExpenseSheet(ExpenseSave save, QWidget *parent)
    : QFrame(parent)
    , _save(std::move(save))
    , _date(Clock::now())
{
    setObjectName(QStringLiteral("expenseSheet"));
    useScreenStyle(this, ScreenStyle::expenses);
    setAttribute(Qt::WA_StyledBackground);
    setMaximumWidth(kMaxWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(space::xlarge, space::medium, space::xlarge, space::xlarge);
    column->setSpacing(space::regular);

    auto *handle = new QFrame(this);
    handle->setObjectName(QStringLiteral("expenseSheetHandle"));
    handle->setFixedSize(40, 4);
    column->addWidget(handle, 0, Qt::AlignHCenter);
    auto *title = textLabel(QStringLiteral("Add Expense"), TextRole::title, this);
    title->setObjectName(QStringLiteral("expenseSheetTitle"));
    column->addWidget(title);

    _amount = new AppInput(QStringLiteral("Amount (\u20B1) *"), this);
    _amount->setObjectName(QStringLiteral("expenseAmountField"));
    _amount->setKeyboardType(InputKind::decimal);
    if (_amount->lineEdit())
        keepNumberText(_amount->lineEdit());
    column->addWidget(_amount);

    column->addWidget(textLabel(QStringLiteral("Expense Date"), TextRole::label, this));
    _dateBox = new QPushButton(this);
    _dateBox->setObjectName(QStringLiteral("expenseDateBox"));
    _dateBox->setCursor(Qt::PointingHandCursor);
    _dateBox->setIcon(materialIcon(QStringLiteral("calendar_today"), palette().color(QPalette::Highlight),
                                   iconSize::compact));
    _dateBox->setIconSize(QSize(iconSize::compact, iconSize::compact));
    _dateBox->setFont(textFont(TextRole::body));
    _dateBox->setText(dayText(_date));
    connect(_dateBox, &QPushButton::clicked, this, [this] { pickDay(); });
    column->addWidget(_dateBox);

    column->addWidget(textLabel(QStringLiteral("Category"), TextRole::label, this));
    _category = new QComboBox(this);
    _category->setObjectName(QStringLiteral("expenseCategoryField"));
    // Each item shows the enum's label and carries its name as data; submit reads the data, so the
    // saver gets the code, not the visible text.
    for (const ExpenseCategory category : enumValues<ExpenseCategory>())
        _category->addItem(enumLabel(category), enumName(category));
    _category->setCurrentIndex(_category->findData(enumName(ExpenseCategory::other)));
    column->addWidget(_category);

    column->addWidget(textLabel(QStringLiteral("Payment Method"), TextRole::label, this));
    _method = new QComboBox(this);
    _method->setObjectName(QStringLiteral("expenseMethodField"));
    for (const PaymentMethod method : enumValues<PaymentMethod>())
        _method->addItem(enumLabel(method), enumName(method));
    _method->setCurrentIndex(_method->findData(enumName(PaymentMethod::cash)));
    column->addWidget(_method);

    _description = new AppInput(QStringLiteral("Description (Optional)"), this);
    _description->setObjectName(QStringLiteral("expenseDescriptionField"));
    _description->setMaxLines(2);
    column->addWidget(_description);

    _button = new PrimaryButton(QStringLiteral("Save Expense"), this);
    _button->setObjectName(QStringLiteral("expenseSaveButton"));
    _button->setIconName(QStringLiteral("check"));
    // The returned task is not kept; submit's own _saving flag stops a second save while one is
    // running.
    _button->setOnPressed([this] { submit(); });
    column->addSpacing(space::small);
    column->addWidget(_button);

    // While saving, a dark layer with a white spinner keeps the sheet still.
    _busy = new QFrame(this);
    _busy->setObjectName(QStringLiteral("expenseSavingLayer"));
    auto *busyLayout = new QVBoxLayout(_busy);
    busyLayout->addWidget(new Spinner(_busy, 40, 4, Qt::white), 0, Qt::AlignCenter);
    // Built hidden; submit sizes it over the whole sheet and raises it above every field while the
    // save runs.
    _busy->hide();
}

void ExpenseSheet::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // Keeps the busy layer covering the sheet as it resizes, also while it is shown.
    _busy->setGeometry(rect());
}

void ExpenseSheet::setExpenseDate(const QDateTime &date)
{
    _date = date;
    _dateBox->setText(dayText(_date));
}

QCoro::Task<> ExpenseSheet::pickDay()
{
    QPointer<ExpenseSheet> self(this);
    const QDate today = Clock::now().date();
    // Days run from a fixed earliest day to today, starting at the day held; today is read again
    // on each opening.
    auto picking = pickDate(this, QDate(2020, 1, 1), today, _date.date());
    const std::optional<QDate> day = co_await std::move(picking);
    // The sheet may be closed while the picker waits, hence the QPointer; a cancelled picker gives
    // no day and keeps the old date. A picked day is stored at midnight.
    if (self && day)
        self->setExpenseDate(QDateTime(*day, QTime(0, 0)));
}

QCoro::Task<> ExpenseSheet::submit()
{
    const QString amountText = _amount->text();
    // A blank amount returns without a message; the _saving flag drops presses made while a save
    // is awaited.
    if (_saving || amountText.trimmed().isEmpty())
        co_return;
    // amountRefusal yields the message for an amount it refuses; it is shown as an error and the
    // sheet keeps what was typed.
    if (const auto refusal = expenses::amountRefusal(amountText)) {
        SnackBar::showError(this, *refusal);
        co_return;
    }
    QPointer<ExpenseSheet> self(this);
    ExpenseFields fields{
        .amount = MoneyUtils::parse(amountText),
        .category = _category->currentData().toString(),
        .paymentMethod = _method->currentData().toString(),
        .description = _description->text().trimmed(),
        .expenseDate = _date,
    };
    _saving = true;
    _button->setLoading(true);
    _busy->setGeometry(rect());
    _busy->show();
    _busy->raise();
    // The saver gets a guarded pointer to the sheet, so it can show a failure on it and see null
    // if the sheet is gone.
    auto saving = _save(std::move(fields), QPointer<QWidget>(this));
    const bool saved = co_await std::move(saving);
    // If the sheet was destroyed during the save, no member may be touched.
    if (!self)
        co_return;
    _saving = false;
    _button->setLoading(false);
    _busy->hide();
    // On failure the busy layer is gone and the fields keep their input, ready for another try.
    if (saved) {
        finishSheet(this, true);
    }
}

QCoro::Task<bool> ExpenseSheet::open(QWidget *context, ExpenseSave save)
{
    // The sheet is created without a parent and handed to showFormSheet; its result is passed on
    // unchanged.
    auto shown = showFormSheet(context, new ExpenseSheet(std::move(save)));
    const bool saved = co_await std::move(shown);
    co_return saved;
}

} // namespace qv::ui
