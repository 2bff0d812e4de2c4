/*
 * Drives a cash-drawer shift. It shows worked-time totals, a start card that asks for opening
 * cash, and an active card that shows the open shift and asks for the counted cash. Listeners on
 * shiftProvider and shiftStatsProvider call showShift and showWorked: showShift chooses which card
 * is visible, and showWorked chooses between spinner, totals, or nothing. start and end read an
 * amount, await the shift notifier, and use _running to refuse overlapping requests. After a
 * successful end, a summary dialog of the reconciliation is shown, and it can only be closed with
 * its Done button.
 */
#include "screens/shifts/shift_screen.h"

#include "core/utils/error_text.h"
#include "core/utils/money_utils.h"
#include "providers/shift_provider.h"
#include "widgets/app_bar.h"
#include "widgets/common_widgets.h"
#include "widgets/content_button.h"
#include "widgets/dialog_card.h"
#include "widgets/modal_overlay.h"
#include "widgets/number_text.h"
#include "widgets/page_scroll.h"
#include "widgets/snack_bar.h"
#include "widgets/spinner.h"
#include "widgets/style/palette.h"
#include "widgets/style/scales.h"
#include "widgets/style/theme.h"
#include "widgets/style/theme_follow.h"
#include "widgets/text_roles.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QVBoxLayout>

namespace qv::ui {

namespace {

// The widest the centred body column may become.
constexpr int kBodyMaxWidth = 600;
// The fixed height of the spinner placeholder that stands in for the worked totals while they
// load.
constexpr int kWorkedLoadingHeight = 100;

// The dialog is kept between 280 and 400 pixels wide. Its bottom margin is space::regular, while
// the other three sides use space::xlarge.
const DialogLook summaryLook{
    .radius = radius::large,
    .minimumWidth = 280,
    .maximumWidth = 400,
    .margins = {space::xlarge, space::xlarge, space::xlarge, space::regular},
    .spacing = space::medium,
};

// "3:05 PM": the hour without a leading zero.
QString clockTime(const QDateTime &when)
{
    // A fixed US English locale keeps the "AM"/"PM" markers and the format the same whatever the
    // system locale is. The time is converted to local time first, so a clock-in at 07:05 UTC
    // shows as "3:05 PM" under UTC+8.
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.toString(when.toLocalTime(), QStringLiteral("h:mm AP"));
}

QFrame *divider(QWidget *parent)
{
    // A one-pixel-high horizontal rule.
    auto *line = new QFrame(parent);
    line->setObjectName(QStringLiteral("shiftDivider"));
    line->setFixedHeight(1);
    return line;
}

// A label on the left and a value on the right.
QLabel *addFigureRow(QVBoxLayout *column, QWidget *parent, const QString &label, const QString &value,
                     const QString &valueName, TextRole valueRole = TextRole::bodyStrong)
{
    // Returns the value label so callers can change it later, as the active card does with its
    // text and the summary does with the Difference tone. valueName becomes the value label's
    // object name.
    auto *row = new QHBoxLayout;
    row->setSpacing(space::medium);
    row->addWidget(textLabel(label, TextRole::body, TextTone::hint, parent));
    row->addStretch(1);
    auto *shown = textLabel(value, valueRole, parent);
    shown->setObjectName(valueName);
    shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(shown);
    column->addLayout(row);
    return shown;
}

AppInput *moneyField(const QString &label, const QString &name, QWidget *parent)
{
    // A single-line input with a decimal keyboard. keepNumberText is applied to its line edit.
    auto *field = new AppInput(label, parent);
    field->setObjectName(name);
    field->setKeyboardType(InputKind::decimal);
    field->setMaxLines(1);
    keepNumberText(field->lineEdit());
    return field;
}

} // namespace

ShiftScreen::ShiftScreen(state::ProviderContainer &container, bool asPage, QWidget *parent)
    : QWidget(parent)
    , _container(container)
{
    setObjectName(QStringLiteral("shiftScreen"));
    useScreenStyle(this, ScreenStyle::shifts);
    setAutoFillBackground(true);
    // asPage is passed straight to barredPage, which builds the bar and returns the column that
    // the content goes into.
    QVBoxLayout *page = barredPage(this, QStringLiteral("Shift Management"), asPage).column;

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(space::xlarge);
    column->addWidget(buildWorkedRow(content));
    _startCard = buildStartCard(content);
    column->addWidget(_startCard);
    _activeCard = buildActiveCard(content);
    column->addWidget(_activeCard);
    column->addStretch(1);
    page->addWidget(centredPageScroll(content, kBodyMaxWidth, space::regular), 1);

    // showShift is called once directly, so the right card shows before any change arrives. The
    // stats listener gets an extra true argument to listen and no such direct call.
    _subscriptions.push_back(_container.listen(shiftProvider, [this](const auto &) { showShift(); }));
    _subscriptions.push_back(_container.listen(shiftStatsProvider, [this](const auto &) { showWorked(); }, true));
    showShift();
}

ShiftScreen::~ShiftScreen()
{
    // Drops the listeners at the start of destruction. After this, no provider change can call
    // showShift or showWorked on a screen that is being torn down.
    _subscriptions.clear();
}

QWidget *ShiftScreen::buildWorkedRow(QWidget *parent)
{
    // The spinner placeholder and the totals row are stacked in one holder, and showWorked shows
    // at most one of them.
    auto *holder = new QWidget(parent);
    auto *stack = new QVBoxLayout(holder);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    _workedLoading = new QWidget(holder);
    _workedLoading->setObjectName(QStringLiteral("workedLoading"));
    _workedLoading->setFixedHeight(kWorkedLoadingHeight);
    auto *loadingLayout = new QVBoxLayout(_workedLoading);
    loadingLayout->addWidget(new Spinner(_workedLoading), 0, Qt::AlignCenter);
    stack->addWidget(_workedLoading);

    _workedRow = new QWidget(holder);
    _workedRow->setObjectName(QStringLiteral("workedRow"));
    auto *row = new QHBoxLayout(_workedRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(space::small);
    // Builds one captioned box in the row and returns its value label, which starts at zero worked
    // time and is later rewritten by showWorked.
    const auto box = [&](const QString &label, const QString &name) {
        auto *frame = new QFrame(_workedRow);
        frame->setObjectName(QStringLiteral("workedBox"));
        auto *inside = new QVBoxLayout(frame);
        inside->setContentsMargins(space::small, space::medium, space::small, space::medium);
        inside->setSpacing(space::tiny);
        auto *caption = textLabel(label, TextRole::small, TextTone::hint, frame);
        caption->setAlignment(Qt::AlignCenter);
        inside->addWidget(caption);
        auto *value = textLabel(shifts::workedTimeText(std::chrono::seconds(0)), TextRole::heading, TextTone::primary,
                                frame);
        value->setObjectName(name);
        value->setAlignment(Qt::AlignCenter);
        inside->addWidget(value);
        row->addWidget(frame, 1);
        return value;
    };
    _today = box(QStringLiteral("Today"), QStringLiteral("todayWorked"));
    _week = box(QStringLiteral("This Week"), QStringLiteral("weekWorked"));
    _month = box(QStringLiteral("This Month"), QStringLiteral("monthWorked"));
    stack->addWidget(_workedRow);
    // The totals stay hidden until showWorked has stats to show.
    _workedRow->hide();
    return holder;
}

QFrame *ShiftScreen::buildStartCard(QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("startShiftCard"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(space::xlarge, space::xlarge, space::xlarge, space::xlarge);
    column->setSpacing(space::medium);

    auto *icon = themedIconLabel(QStringLiteral("play_circle"), &ThemeColors::primary, iconSize::badge, card);
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto *heading = textLabel(QStringLiteral("Start Your Shift"), TextRole::title, card);
    heading->setAlignment(Qt::AlignCenter);
    heading->setWordWrap(true);
    column->addWidget(heading);
    auto *hint = textLabel(QStringLiteral("Enter the cash amount currently in the register before you start taking "
                                          "orders."),
                           TextRole::body, TextTone::hint, card);
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    column->addWidget(hint);
    column->addSpacing(space::small);

    // This field is cleared after a successful start. The switch to the active card comes from the
    // shiftProvider listener.
    _openingCash = moneyField(QStringLiteral("Opening Cash (₱)"), QStringLiteral("openingCashField"), card);
    column->addWidget(_openingCash);
    _startButton = new PrimaryButton(QStringLiteral("Start Shift"), card);
    _startButton->setObjectName(QStringLiteral("startShiftButton"));
    _startButton->setIconName(QStringLiteral("play_arrow"));
    _startButton->setOnPressed([this] { start(); });
    column->addWidget(_startButton);
    return card;
}

QFrame *ShiftScreen::buildActiveCard(QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("activeShiftCard"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(space::xlarge, space::xlarge, space::xlarge, space::xlarge);
    column->setSpacing(space::medium);

    auto *badge = new QFrame(card);
    badge->setObjectName(QStringLiteral("shiftActiveBadge"));
    auto *badgeRow = new QHBoxLayout(badge);
    badgeRow->setContentsMargins(space::medium, space::xsmall, space::medium, space::xsmall);
    badgeRow->setSpacing(space::small);
    auto *dot = new QFrame(badge);
    dot->setObjectName(QStringLiteral("shiftActiveDot"));
    dot->setFixedSize(10, 10);
    badgeRow->addWidget(dot, 0, Qt::AlignVCenter);
    auto *badgeText = textLabel(QStringLiteral("SHIFT ACTIVE"), TextRole::caption, badge);
    badgeText->setObjectName(QStringLiteral("shiftActiveText"));
    badgeRow->addWidget(badgeText);
    column->addWidget(badge, 0, Qt::AlignHCenter);
    column->addSpacing(space::tiny);

    // These rows start empty. showShift fills them whenever a shift is open.
    _startedAt = addFigureRow(column, card, QStringLiteral("Started At"), QString(), QStringLiteral("startedAtValue"));
    _openingShown =
        addFigureRow(column, card, QStringLiteral("Opening Cash"), QString(), QStringLiteral("openingCashValue"));
    column->addSpacing(space::tiny);
    column->addWidget(divider(card));
    column->addSpacing(space::tiny);

    auto *heading = textLabel(QStringLiteral("Close Shift"), TextRole::heading, card);
    column->addWidget(heading);
    auto *hint = textLabel(QStringLiteral("Count the actual cash in the register at the end of your shift."),
                           TextRole::body, TextTone::hint, card);
    hint->setWordWrap(true);
    column->addWidget(hint);

    _countedCash = moneyField(QStringLiteral("Counted Cash (₱) *"), QStringLiteral("countedCashField"), card);
    column->addWidget(_countedCash);
    _notes = new AppInput(QStringLiteral("Notes (Optional)"), card);
    _notes->setObjectName(QStringLiteral("notesField"));
    _notes->setMaxLines(2);
    // The notes start as "End of shift". end sends them as they are and does not clear them
    // afterwards.
    _notes->setText(QStringLiteral("End of shift"));
    column->addWidget(_notes);
    _endButton = new PrimaryButton(QStringLiteral("End Shift & Reconcile"), card);
    _endButton->setObjectName(QStringLiteral("endShiftButton"));
    _endButton->setIconName(QStringLiteral("stop"));
    _endButton->setOnPressed([this] { end(); });
    column->addWidget(_endButton);
    return card;
}

void ShiftScreen::showShift()
{
    const ShiftState shift = _container.read(shiftProvider);
    // A shift counts as open only when the flag is set and a shift object is present. A flag
    // without an object shows the start card.
    const bool open = shift.hasActiveShift && shift.activeShift;
    if (open) {
        _startedAt->setText(clockTime(shift.activeShift->clockIn));
        _openingShown->setText(MoneyUtils::format(shift.activeShift->openingCash));
    }
    // Exactly one of the two cards is visible after each call.
    _startCard->setVisible(!open);
    _activeCard->setVisible(open);
}

void ShiftScreen::showWorked()
{
    const auto stats = _container.read(shiftStatsProvider);
    // On an error, both the spinner and the totals are hidden, so the row disappears rather than
    // showing stale or zero values.
    if (stats.hasError()) {
        _workedLoading->hide();
        _workedRow->hide();
        return;
    }
    // While there is no value yet, the spinner shows in place of the totals.
    if (!stats.hasValue()) {
        _workedRow->hide();
        _workedLoading->show();
        return;
    }
    _today->setText(shifts::workedTimeText(stats.value().todayWorked));
    _week->setText(shifts::workedTimeText(stats.value().weekWorked));
    _month->setText(shifts::workedTimeText(stats.value().monthWorked));
    _workedLoading->hide();
    _workedRow->show();
}

QCoro::Task<> ShiftScreen::start()
{
    if (_running)
        co_return;
    // An amount that cashAmountOf cannot parse becomes an empty optional and stops the start with
    // a message.
    const std::optional<qint64> amount = shifts::cashAmountOf(_openingCash->text());
    if (!amount) {
        SnackBar::showError(this, QStringLiteral("Please enter a valid opening cash amount."));
        co_return;
    }
    QPointer<ShiftScreen> self(this);
    // Set before the await. Any press on Start or End that arrives before the notifier answers is
    // ignored.
    _running = true;
    try {
        auto starting = _container.notifier(shiftProvider)->startShift(*amount);
        co_await std::move(starting);
    } catch (...) {
        const QString reason = errorText(std::current_exception());
        if (self) {
            // On failure the flag is reset through self, and only if the screen still exists, so
            // the user can try again.
            self->_running = false;
            SnackBar::showError(self, QStringLiteral("Failed to start shift: ") + reason);
        }
        co_return;
    }
    // If the screen was destroyed while awaiting, the remaining member accesses are skipped.
    if (!self)
        co_return;
    _running = false;
    _openingCash->setText(QString());
}

QCoro::Task<> ShiftScreen::end()
{
    if (_running)
        co_return;
    // A blank count is refused: closing on an unseen drawer would record a
    // shortage of everything in it.
    const std::optional<qint64> counted =
        _countedCash->text().trimmed().isEmpty() ? std::nullopt : shifts::cashAmountOf(_countedCash->text());
    // Both a blank field and an unparseable one stop the close with the same message.
    if (!counted) {
        SnackBar::showError(this, QStringLiteral("Please enter the counted cash amount."));
        co_return;
    }
    QPointer<ShiftScreen> self(this);
    _running = true;
    // Default-constructed here because the awaited result can only be assigned inside the try
    // block.
    shifts::Reconciliation summary;
    try {
        auto ending = _container.notifier(shiftProvider)->endShift(*counted, _notes->text());
        summary = co_await std::move(ending);
    } catch (...) {
        const QString reason = errorText(std::current_exception());
        if (self) {
            self->_running = false;
            SnackBar::showError(self, QStringLiteral("Failed to end shift: ") + reason);
        }
        co_return;
    }
    if (!self)
        co_return;
    _running = false;
    // Only the counted cash is cleared here, while the notes keep their text.
    _countedCash->setText(QString());
    // The flag is already reset before the dialog opens, and end completes only when the dialog
    // closes.
    auto showing = showSummary(std::move(summary));
    co_await std::move(showing);
}

QCoro::Task<> ShiftScreen::showSummary(shifts::Reconciliation summary)
{
    namespace key = shifts::reconciliationKey;
    // The dialog gets the shifts style itself, so it takes the screen's look while it is shown.
    auto *card = new DialogCard(QStringLiteral("shiftSummaryDialog"), summaryLook);
    useScreenStyle(card, ScreenStyle::shifts);
    QVBoxLayout *column = card->column();

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(space::medium);
    titleRow->addWidget(themedIconLabel(QStringLiteral("check_circle"), &ThemeColors::primary, iconSize::large, card));
    auto *title = textLabel(QStringLiteral("Shift Closed"), TextRole::title, card);
    title->setObjectName(QStringLiteral("dialogTitle"));
    titleRow->addWidget(title, 1);
    column->addLayout(titleRow);
    column->addSpacing(space::small);

    // Each figure is read from the reconciliation by its key and formatted as money.
    addFigureRow(column, card, QStringLiteral("Cash Sales"), MoneyUtils::format(summary.value(key::totalCashSales)),
                 QStringLiteral("cashSalesValue"));
    addFigureRow(column, card, QStringLiteral("Expected Cash"), MoneyUtils::format(summary.value(key::expectedCash)),
                 QStringLiteral("expectedCashValue"));
    addFigureRow(column, card, QStringLiteral("Counted Cash"), MoneyUtils::format(summary.value(key::actualCash)),
                 QStringLiteral("countedCashValue"));
    column->addWidget(divider(card));
    // A shortage and an overage of the same size look the same: only the
    // colour says whether the drawer was right.
    const qint64 difference = summary.value(key::difference);
    QLabel *shown = addFigureRow(column, card, QStringLiteral("Difference"),
                                 MoneyUtils::format(difference < 0 ? -difference : difference),
                                 QStringLiteral("differenceValue"), TextRole::money);
    // The success tone appears only for a difference of exactly zero. Any other value, positive or
    // negative, gets the danger tone, so -200 and 200 both show as 200 in the danger colour.
    setTextTone(shown, difference == 0 ? TextTone::success : TextTone::danger);

    // Only the Done button is set to finish the dialog, and finishOn is given true for it.
    card->finishOn(card->addAction(QStringLiteral("Done"), QStringLiteral("shiftDoneButton")), true);
    ModalOverlay *overlay = card->open(this);
    // The overlay cannot be dismissed, so Done is the only way to close the summary.
    overlay->setDismissible(false);
    auto shownDialog = card->exec();
    co_await std::move(shownDialog);
}

} // namespace qv::ui
