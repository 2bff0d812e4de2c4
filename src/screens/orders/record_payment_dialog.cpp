/*
 * A dialog for recording one payment against an order. The cashier types or builds up an amount
 * with quick buttons, picks a method and a day, and the dialog sends the payment through the
 * payment notifier. Every input change goes through refresh(), which recomputes the change, the
 * remaining balance, the peso-sign prefix, the amount's problem text and which e-wallet QR tile
 * shows. The free functions hold the parsing and arithmetic, in hundredths of a peso, as the quick
 * amounts' pesos times 100 show. _record caps what is sent at the balance shown, and
 * paymentOutcome turns the sum actually recorded into a message and whether the dialog finishes.
 */
#include "screens/orders/record_payment_dialog.h"

#include "core/utils/amount_checks.h"
#include "core/constants/enums.h"
#include "widgets/style/order_detail_style.h"
#include "core/utils/clock.h"
#include "core/utils/error_text.h"
#include "core/utils/money_utils.h"
#include "providers/order_provider.h"
#include "providers/order_read_providers.h"
#include "providers/payment_provider.h"
#include "providers/receipt_provider.h"
#include "providers/settings_provider.h"
#include "widgets/style/palette.h"
#include "widgets/date_time_pickers.h"
#include "widgets/fonts.h"
#include "widgets/bottom_sheet.h"
#include "widgets/snack_bar.h"
#include "widgets/spinner.h"
#include "widgets/style/scales.h"
#include "widgets/style/theme.h"
#include "widgets/text_roles.h"
#include "widgets/number_text.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qv::ui {

namespace {

QString dayText(const QDateTime &when)
{
    // A fixed English locale keeps the month name the same whatever the system language. The day
    // is taken in local time.
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.toString(when.toLocalTime().date(), QStringLiteral("MMM dd, yyyy"));
}

QColor redAccent()
{
    return QColor::fromRgba(colors::redAccent);
}

// The scrolling content reports its full height, so the dialog opens as
// tall as it needs (up to the window) and keeps that size while parts
// appear and disappear.
class DialogScroll : public QScrollArea {
public:
    QSize sizeHint() const override
    {
        if (!widget())
            return QScrollArea::sizeHint();
        // The frame is added on both sides so the viewport fits the whole content without a scroll
        // bar when there is room.
        return widget()->sizeHint() + QSize(2 * frameWidth(), 2 * frameWidth());
    }
};

} // namespace

bool amountTextIsNegative(const QString &text)
{
    return hasMinusSign(text);
}

QString negativeAmountMessage()
{
    return QStringLiteral("The amount cannot be negative.");
}

std::optional<qint64> paymentAmountOf(const QString &text, QString *whyNot)
{
    // This is checked before parsing, so a minus sign gets its own message rather than the general
    // invalid-amount one.
    if (amountTextIsNegative(text)) {
        if (whyNot)
            *whyNot = negativeAmountMessage();
        return std::nullopt;
    }
    const std::optional<qint64> amount = MoneyUtils::tryParse(text);
    if (!amount) {
        if (whyNot)
            *whyNot = QStringLiteral("Enter a valid amount");
        return std::nullopt;
    }
    return amount;
}

qint64 paymentChange(qint64 amount, qint64 balance)
{
    // Change is whatever exceeds the balance. For example, 1000.00 received on a 750.00 balance
    // gives 250.00, and anything at or under the balance gives 0.
    return amount > balance ? amount - balance : 0;
}

qint64 paymentRemaining(qint64 amount, qint64 balance)
{
    // This mirrors paymentChange. For example, 500.00 on a 750.00 balance leaves 250.00, while
    // paying the balance or more leaves 0.
    return amount < balance ? balance - amount : 0;
}

PaymentOutcome paymentOutcome(qint64 amount, qint64 balanceShown, qint64 recorded, const QString &method)
{
    // Less than one hundredth of a peso recorded means the balance was already cleared by someone
    // else.
    if (recorded < 1)
        return {false, true, QStringLiteral("This order was paid in full meanwhile. Nothing was recorded.")};
    // A payment counts as full when the recorded sum reaches the smaller of the amount and the
    // balance shown, since _record never offers more than that balance. For example, 1000.00 on
    // 750.00 is full at 750.00. If only 600.00 is recorded, the shortfall message follows, and for
    // cash it adds 400.00 of change.
    if (recorded >= std::min(amount, balanceShown))
        return {true, false, QStringLiteral("Payment recorded successfully")};
    QString message = QStringLiteral("Only %1 was recorded: the rest of the balance was paid meanwhile.")
                          .arg(MoneyUtils::format(recorded));
    if (method == enumName(PaymentMethod::cash))
        message += QStringLiteral(" Change to hand back: %1.").arg(MoneyUtils::format(amount - recorded));
    return {true, true, message};
}

QDateTime paymentDateFromPicked(QDate day)
{
    // The picked day is set to local midnight, so a picked date carries no time of day, unlike the
    // default, which is the moment the dialog opened.
    return QDateTime(day, QTime(0, 0), Qt::LocalTime);
}

const QList<int> &quickAmountPesos()
{
    // These are whole pesos; addQuickAmount multiplies them by 100. The grid lays them out four to
    // a row, so these eight make two rows.
    static const QList<int> pesos{1, 5, 10, 20, 50, 100, 500, 1000};
    return pesos;
}

// The dialog scrolls inside the card, so the card has no margins of its own.
DialogLook RecordPaymentDialog::look()
{
    DialogLook look;
    look.radius = radius::xlarge;
    look.minimumWidth = 320;
    look.maximumWidth = 450;
    look.margins = {};
    look.standardStyle = false;
    return look;
}

RecordPaymentDialog::RecordPaymentDialog(state::ProviderContainer &container, db::Order order,
                                         std::optional<db::ShopSetting> settings, QWidget *page, QWidget *parent)
    : DialogCard(QStringLiteral("detailDialog"), look(), parent)
    , _container(container)
    , _order(std::move(order))
    , _settings(std::move(settings))
    , _page(page)
    , _paymentDate(Clock::now())
{
    setProperty("dialog", QStringLiteral("recordPayment"));
    // The quick amounts share the new order's rules.
    useScreenStyle(this, {ScreenStyle::orderDetail, ScreenStyle::newOrder});
    // DialogScroll is used instead of a plain QScrollArea so the dialog's height follows the whole
    // content.
    auto *scroll = new DialogScroll;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column()->addWidget(scroll);
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(space::xlarge, space::xlarge, space::xlarge, space::xlarge);
    layout->setSpacing(0);
    scroll->setWidget(content);

    auto *top = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("Record Payment"));
    title->setObjectName(QStringLiteral("dialogTitle"));
    title->setFont(Fonts::head(fontSize::headingLarge, QFont::Bold));
    top->addWidget(title, 1);
    auto *close = new QToolButton;
    close->setObjectName(QStringLiteral("dialogCloseIcon"));
    close->setIcon(materialIcon(QStringLiteral("close"), palette().color(QPalette::PlaceholderText), iconSize::medium));
    close->setToolTip(QStringLiteral("Close"));
    close->setCursor(Qt::PointingHandCursor);
    connect(close, &QToolButton::clicked, this, [this] { dismissSheet(this); });
    top->addWidget(close);
    layout->addLayout(top);
    layout->addSpacing(space::small);
    auto *rule = new QFrame;
    rule->setObjectName(QStringLiteral("detailRule"));
    rule->setFixedHeight(1);
    layout->addWidget(rule);
    layout->addSpacing(space::regular);

    auto *balanceBox = new QFrame;
    balanceBox->setObjectName(QStringLiteral("balanceBox"));
    auto *balanceLayout = new QVBoxLayout(balanceBox);
    balanceLayout->setContentsMargins(space::regular, space::mediumLarge, space::regular, space::mediumLarge);
    balanceLayout->setSpacing(space::tiny);
    // Both lines take the box's red from the style sheet.
    QLabel *balanceCaption = textLabel(QStringLiteral("Outstanding Balance"), TextRole::small);
    balanceCaption->setFont(Fonts::sub(fontSize::small, QFont::DemiBold));
    balanceLayout->addWidget(balanceCaption);
    // The balance is set once from the order; only the paid-meanwhile case in _record changes it
    // afterwards.
    _balance = textLabel(MoneyUtils::format(_order.balance), TextRole::moneyLarge);
    _balance->setObjectName(QStringLiteral("outstandingBalance"));
    balanceLayout->addWidget(_balance);
    layout->addWidget(balanceBox);
    layout->addSpacing(space::large);

    layout->addWidget(textLabel(QStringLiteral("Amount Received"), TextRole::label, TextTone::hint));
    layout->addSpacing(space::small);
    _amount = new QLineEdit;
    _amount->setObjectName(QStringLiteral("paymentAmountField"));
    _amount->setPlaceholderText(QStringLiteral("0.00"));
    _amount->setFont(Fonts::sub(fontSize::heading, QFont::Bold));
    _amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    keepNumberText(_amount);
    // The peso sign is a label laid inside the line edit. refresh() pushes the text margin right
    // by the label's width so typing starts after it.
    auto *inField = new QHBoxLayout(_amount);
    inField->setContentsMargins(space::mediumLarge, 0, 0, 0);
    _prefix = new QLabel(QStringLiteral("₱ "));
    _prefix->setObjectName(QStringLiteral("amountPrefix"));
    _prefix->setFont(Fonts::sub(fontSize::heading, QFont::Bold));
    // Clicks pass through the sign to the field beneath it.
    _prefix->setAttribute(Qt::WA_TransparentForMouseEvents);
    inField->addWidget(_prefix);
    inField->addStretch(1);
    _amount->setTextMargins(_prefix->sizeHint().width(), 0, 0, 0);
    connect(_amount, &QLineEdit::textChanged, this, [this] { refresh(); });
    // Enter records just as the button does. The _recording guard in _record stops a second submit
    // while one is in flight.
    connect(_amount, &QLineEdit::returnPressed, this, [this] { _record(); });
    layout->addWidget(_amount);
    layout->addSpacing(space::tiny);
    _amountProblem = textLabel(QString(), TextRole::small, TextTone::danger);
    _amountProblem->setObjectName(QStringLiteral("amountProblem"));
    layout->addSpacing(space::small);

    _changeBox = new QFrame;
    _changeBox->setObjectName(QStringLiteral("changeBox"));
    auto *changeLayout = new QHBoxLayout(_changeBox);
    changeLayout->setContentsMargins(space::regular, space::medium, space::regular, space::medium);
    auto *changeSide = new QVBoxLayout;
    changeSide->setSpacing(space::hairline);
    changeSide->addWidget(textLabel(QStringLiteral("Change"), TextRole::small, TextTone::hint));
    _change = textLabel(QString(), TextRole::subtitle, TextTone::success);
    _change->setObjectName(QStringLiteral("changeValue"));
    changeSide->addWidget(_change);
    changeLayout->addLayout(changeSide, 1);
    auto *remainingSide = new QVBoxLayout;
    remainingSide->setSpacing(space::hairline);
    QLabel *remainingCaption = textLabel(QStringLiteral("Remaining Balance"), TextRole::small, TextTone::hint);
    remainingCaption->setAlignment(Qt::AlignRight);
    remainingSide->addWidget(remainingCaption);
    // Green or red by what is left ("detailTone", set on each change).
    _remaining = textLabel(QString(), TextRole::subtitle);
    // The label starts red; refresh() in the constructor sets the real tone before the dialog
    // shows.
    _remaining->setProperty("detailTone", QStringLiteral("red"));
    _remaining->setObjectName(QStringLiteral("remainingValue"));
    _remaining->setAlignment(Qt::AlignRight);
    remainingSide->addWidget(_remaining);
    changeLayout->addLayout(remainingSide, 1);
    // The change box keeps its room while hidden, and a refused amount's
    // message shows in that room (the two never show together): what is
    // under them, the Record Payment button too, stays where it was when
    // an amount is typed.
    QSizePolicy keptRoom = _changeBox->sizePolicy();
    keptRoom.setRetainSizeWhenHidden(true);
    _changeBox->setSizePolicy(keptRoom);
    auto *changeSlot = new QGridLayout;
    changeSlot->setContentsMargins(0, 0, 0, 0);
    changeSlot->addWidget(_changeBox, 0, 0);
    changeSlot->addWidget(_amountProblem, 0, 0, Qt::AlignTop);
    layout->addLayout(changeSlot);
    layout->addSpacing(space::medium);

    auto *quick = new QGridLayout;
    quick->setSpacing(space::small);
    int index = 0;
    for (int pesos : quickAmountPesos()) {
        auto *button = new QPushButton(QStringLiteral("₱") + QString::number(pesos));
        button->setObjectName(QStringLiteral("quickAmount%1").arg(pesos));
        button->setProperty("quickAmount", true);
        button->setFont(Fonts::sub(fontSize::body, QFont::DemiBold));
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QPushButton::clicked, this, [this, pesos] { addQuickAmount(pesos); });
        // Buttons are placed four to a row. For example, index 5 (100 pesos) lands at row 1,
        // column 1.
        quick->addWidget(button, index / 4, index % 4);
        ++index;
    }
    layout->addLayout(quick);
    layout->addSpacing(space::large);

    layout->addWidget(textLabel(QStringLiteral("Payment Method"), TextRole::label, TextTone::hint));
    layout->addSpacing(space::small);
    layout->addWidget(buildMethodChoice());
    layout->addSpacing(space::regular);

    _dateRow = new QPushButton;
    _dateRow->setObjectName(QStringLiteral("paymentDateRow"));
    _dateRow->setIcon(materialIcon(QStringLiteral("calendar_today"), QColor::fromRgba(colors::primary), iconSize::compact));
    _dateRow->setFont(Fonts::sub(fontSize::body, QFont::DemiBold));
    _dateRow->setCursor(Qt::PointingHandCursor);
    connect(_dateRow, &QPushButton::clicked, this, [this] { _chooseDate(); });
    layout->addWidget(_dateRow);

    // A missing settings row, or a path that is absent or empty, means that wallet gets no tile.
    const QString gcash = _settings ? _settings->gcashQrPath.value_or(QString()) : QString();
    const QString maya = _settings ? _settings->mayaQrPath.value_or(QString()) : QString();
    if (!gcash.isEmpty()) {
        _gcashTile = buildQrTile(QStringLiteral("gcashQrTile"), QStringLiteral("View GCash QR"), gcash,
                                 QStringLiteral("GCash QR"));
        layout->addSpacing(space::regular);
        // The tile is added to the layout, but refresh() shows it only while its method is chosen.
        layout->addWidget(_gcashTile, 0, Qt::AlignHCenter);
    }
    if (!maya.isEmpty()) {
        _mayaTile = buildQrTile(QStringLiteral("mayaQrTile"), QStringLiteral("View Maya QR"), maya,
                                QStringLiteral("Maya QR"));
        layout->addSpacing(space::regular);
        layout->addWidget(_mayaTile, 0, Qt::AlignHCenter);
    }
    layout->addSpacing(space::large);

    _recordButton = new QPushButton(QStringLiteral("Record Payment"));
    _recordButton->setObjectName(QStringLiteral("recordPaymentButton"));
    _recordButton->setFont(Fonts::sub(fontSize::subtitle, QFont::Bold));
    _recordButton->setCursor(Qt::PointingHandCursor);
    connect(_recordButton, &QPushButton::clicked, this, [this] { _record(); });
    layout->addWidget(_recordButton);
    layout->addStretch(1);

    refresh();
}

QSize RecordPaymentDialog::sizeHint() const
{
    // Room for the e-wallet tile that shows later, so the dialog opens at
    // the height it will need (the change box keeps its room itself).
    _changeBox->ensurePolished();
    QSize size = QFrame::sizeHint();
    int tile = 0;
    for (QWidget *w : {_gcashTile, _mayaTile}) {
        if (w && w->isHidden()) {
            w->ensurePolished();
            // Hidden tiles add the height of the tallest one plus 16. Only one tile shows at a
            // time, so reserving the largest is enough; a 100-tall tile adds 116.
            tile = std::max(tile, w->sizeHint().expandedTo(w->minimumSize()).height() + 16);
        }
    }
    size.rheight() += tile;
    return size;
}

QWidget *RecordPaymentDialog::buildMethodChoice()
{
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *group = new QButtonGroup(box);
    group->setExclusive(true);
    // The first text is the enum's name, which is what _method holds and what is compared; the
    // second is the label shown.
    const QList<QPair<QString, QString>> methods{{enumName(PaymentMethod::cash), QStringLiteral("Cash")},
                                                 {enumName(PaymentMethod::gcash), QStringLiteral("GCash")},
                                                 {enumName(PaymentMethod::maya), QStringLiteral("Maya")}};
    for (int i = 0; i < methods.size(); ++i) {
        const QString value = methods[i].first;
        auto *button = new QPushButton(methods[i].second);
        button->setObjectName(QStringLiteral("method_") + value);
        button->setProperty("methodPart", true);
        button->setProperty("methodValue", value);
        // The first and last segments are marked for the style sheet's rounded ends; middle
        // segments get an empty value.
        button->setProperty("methodEdge", i == 0 ? QStringLiteral("left")
                                                 : (i == methods.size() - 1 ? QStringLiteral("right") : QString()));
        button->setCheckable(true);
        // The button matching _method as it stands at build time starts checked.
        button->setChecked(value == _method);
        button->setFont(Fonts::sub(fontSize::body, QFont::DemiBold));
        button->setCursor(Qt::PointingHandCursor);
        group->addButton(button);
        // Clicks go through setMethod, which also refreshes which QR tile shows.
        connect(button, &QPushButton::clicked, this, [this, value] { setMethod(value); });
        row->addWidget(button, 1);
        _methodButtons.append(button);
    }
    return box;
}

QWidget *RecordPaymentDialog::buildQrTile(const QString &name, const QString &label, const QString &path,
                                          const QString &title)
{
    auto *tile = new QPushButton;
    tile->setObjectName(name);
    tile->setCursor(Qt::PointingHandCursor);
    // The ink colour is chosen from the object name's prefix: names starting with "gcash" get the
    // GCash colour and any other name gets Maya's.
    const QRgb ink = name.startsWith(QLatin1String("gcash")) ? order_detail_style::gcashInk : order_detail_style::mayaInk;
    auto *layout = new QVBoxLayout(tile);
    layout->setContentsMargins(space::xlarge, space::medium, space::xlarge, space::medium);
    layout->setSpacing(space::xsmall);
    auto *icon = new QLabel;
    icon->setPixmap(materialIconPixmap(QStringLiteral("qr_code_2"), QColor::fromRgba(ink), 60, 2.0));
    icon->setAlignment(Qt::AlignCenter);
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(icon);
    auto *text = new QLabel(label);
    text->setFont(Fonts::sub(fontSize::body, QFont::DemiBold));
    text->setAlignment(Qt::AlignCenter);
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(text);
    // The minimum size is fixed from the 60-pixel icon and the label's height. sizeHint reads it
    // to reserve room while the tile is hidden.
    tile->setMinimumSize(220, 60 + 6 + text->sizeHint().height() + 24);
    connect(tile, &QPushButton::clicked, this, [this, path, title] { _showQrImage(path, title); });
    return tile;
}

QString RecordPaymentDialog::amountText() const
{
    return _amount->text();
}

void RecordPaymentDialog::addQuickAmount(int pesos)
{
    // The quick amount is added to what is typed, and an unreadable or negative text counts as 0.
    // For example, 150.00 followed by the 50 button gives 200.00, in MoneyUtils' format.
    const qint64 current = paymentAmountOf(_amount->text()).value_or(0);
    _amount->setText(MoneyUtils::format(current + qint64(pesos) * 100));
}

void RecordPaymentDialog::setMethod(const QString &method)
{
    _method = method;
    // The buttons are kept in step here as well as by the exclusive group, so a call made from
    // code checks the right button too.
    for (QPushButton *button : _methodButtons)
        button->setChecked(button->property("methodValue").toString() == method);
    refresh();
}

void RecordPaymentDialog::pickDay(QDate day)
{
    _paymentDate = paymentDateFromPicked(day);
    refresh();
}

QDate RecordPaymentDialog::lastPickableDay() const
{
    // The last pickable day is today in local time, so future days cannot be picked.
    return Clock::now().toLocalTime().date();
}

void RecordPaymentDialog::refresh()
{
    QString problem;
    const std::optional<qint64> amount = paymentAmountOf(_amount->text(), &problem);
    // The text may already carry the peso sign (quick amounts); no second one then.
    const bool prefixed = !_amount->text().trimmed().startsWith(QStringLiteral("₱"));
    _prefix->setVisible(prefixed);
    // Read from the choice, not from isVisible(): before the dialog first
    // shows no child is visible, and the margin left at 0 put the hint
    // under the peso sign.
    _amount->setTextMargins(prefixed ? _prefix->sizeHint().width() : 0, 0, 0, 0);
    _amountProblem->setText(amount ? QString() : problem);
    _amountProblem->setVisible(!amount);
    const qint64 value = amount.value_or(0);
    // The change box hides for zero or a refused amount. Its room is kept, and the problem text
    // fills that room when the amount is refused.
    _changeBox->setVisible(value > 0);
    _change->setText(MoneyUtils::format(paymentChange(value, _order.balance)));
    const qint64 remaining = paymentRemaining(value, _order.balance);
    _remaining->setText(MoneyUtils::format(remaining));
    _remaining->setProperty("detailTone", remaining < 1 ? QStringLiteral("green") : QStringLiteral("red"));
    // Unpolish and polish make the style sheet re-read the changed "detailTone" property, which it
    // does not notice by itself.
    _remaining->style()->unpolish(_remaining);
    _remaining->style()->polish(_remaining);
    _dateRow->setText(QStringLiteral("  Payment Date: ") + dayText(_paymentDate));
    if (_gcashTile)
        _gcashTile->setVisible(_method == enumName(PaymentMethod::gcash));
    if (_mayaTile)
        _mayaTile->setVisible(_method == enumName(PaymentMethod::maya));
}

QCoro::Task<> RecordPaymentDialog::_record()
{
    // This stops a second press or Enter while a write is in flight.
    if (_recording)
        co_return;
    QString problem;
    const std::optional<qint64> amount = paymentAmountOf(_amount->text(), &problem);
    // Zero parses but is still refused. It gets the general message because problem is only filled
    // when parsing fails.
    if (!amount || *amount == 0) {
        SnackBar::show(this, amount ? QStringLiteral("Enter a valid amount") : problem, redAccent());
        co_return;
    }
    // Everything needed later is copied before the first suspension, because the dialog may be
    // closed and deleted while the write runs. self and page are checked afterwards.
    QPointer<RecordPaymentDialog> self(this);
    QPointer<QWidget> page = _page;
    state::ProviderContainer &container = _container;
    const db::Order order = _order;
    const QString method = _method;
    const QDateTime when = _paymentDate;
    _recording = true;
    _recordButton->setEnabled(false);
    // No more than the balance shown, so its Change figure is what is handed
    // back: a balance that rose meanwhile (a synced row) stays owed.
    const qint64 offered = std::min(*amount, order.balance);
    qint64 recorded = 0;
    try {
        PaymentNotifier *payments = container.notifier(paymentNotifierProvider);
        auto write = payments->recordPayment(offered, order.businessId, method, order.id, when);
        // The notifier returns how much it actually recorded, which may be less than what was
        // offered.
        recorded = co_await std::move(write);
    } catch (...) {
        // On failure the button comes back so the cashier can try again, and the dialog stays
        // open.
        if (self) {
            self->_recording = false;
            self->_recordButton->setEnabled(true);
            SnackBar::show(self, QStringLiteral("Failed: ") + errorText(std::current_exception()), redAccent());
        }
        co_return;
    }
    if (self) {
        self->_recording = false;
        self->_recordButton->setEnabled(true);
    }
    // The outcome is judged against the full amount received and the balance as it was when the
    // dialog was built.
    const PaymentOutcome outcome = paymentOutcome(*amount, order.balance, recorded, method);
    if (!outcome.closes) {
        // Nothing is owed any more: the dialog says so, and its figures
        // now hand back all that was received.
        if (self) {
            self->_order.balance = 0;
            self->_balance->setText(MoneyUtils::format(0));
            self->refresh();
            SnackBar::showWarning(self, outcome.message);
        }
        co_return;
    }
    // Without the page there is nowhere to report to, and the dialog is left unfinished too.
    if (!page)
        co_return;
    if (self) {
        Q_EMIT self->recorded();
        // recorded() is emitted before the sheet finishes with true.
        finishSheet(self, true);
    }
    if (outcome.shortfall)
        SnackBar::showWarning(page, outcome.message);
    else
        SnackBar::showSuccess(page, outcome.message);
}

QCoro::Task<> RecordPaymentDialog::_chooseDate()
{
    QPointer<RecordPaymentDialog> self(this);
    // Pickable days run from a fixed earliest day up to today, and the picker starts on the
    // current payment day.
    auto pick = pickDate(this, QDate(2020, 1, 1), lastPickableDay(), _paymentDate.toLocalTime().date());
    const std::optional<QDate> day = co_await std::move(pick);
    if (day && self)
        self->pickDay(*day);
}

QCoro::Task<> RecordPaymentDialog::_showQrImage(QString path, QString title)
{
    DialogLook qrLook;
    qrLook.radius = radius::xlarge;
    qrLook.minimumWidth = 300;
    qrLook.maximumWidth = 420;
    qrLook.margins = {space::xlarge, space::large, space::xlarge, space::regular};
    qrLook.standardStyle = false;
    auto *card = new DialogCard(QStringLiteral("detailDialog"), qrLook);
    card->setProperty("dialog", QStringLiteral("qrImage"));
    useScreenStyle(card, ScreenStyle::orderDetail);
    QLabel *heading = card->addTitle(title, Fonts::head(fontSize::heading, QFont::Bold));
    heading->setWordWrap(false);
    heading->setAlignment(Qt::AlignCenter);
    auto *image = new QLabel;
    image->setObjectName(QStringLiteral("qrImage"));
    image->setAlignment(Qt::AlignCenter);
    image->setMinimumSize(280, 280);
    auto *spinner = new Spinner(image);
    spinner->setColor(QColor::fromRgba(colors::primary));
    auto *imageLayout = new QVBoxLayout(image);
    imageLayout->addWidget(spinner, 0, Qt::AlignCenter);
    card->column()->addWidget(image);
    auto *close = new QPushButton(QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("closeDialogButton"));
    close->setFont(Fonts::sub(fontSize::bodyLarge, QFont::DemiBold));
    card->column()->addWidget(close, 0, Qt::AlignRight);
    card->dismissOn(close);
    // The card opens at once with a spinner, and its result is awaited only after the image load.
    // The load runs while the card is shown.
    card->open(this);
    QPointer<QLabel> target(image);
    QPointer<Spinner> busy(spinner);
    auto shown = card->exec();

    std::optional<QImage> picture;
    try {
        // The image is loaded through shopLogoProvider by its path, and a thrown error is treated
        // like a missing picture.
        auto load = _container.future(shopLogoProvider(path));
        picture = co_await std::move(load);
    } catch (...) {
        picture.reset();
    }
    // The card may be closed before the load finishes, so the label and the spinner are reached
    // through QPointers.
    if (target) {
        if (busy)
            busy->deleteLater();
        if (picture && !picture->isNull()) {
            target->setPixmap(QPixmap::fromImage(
                picture->scaled(280, 280, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        } else {
            target->setObjectName(QStringLiteral("qrImageMissing"));
            setTextTone(target, TextTone::hint);
            target->setWordWrap(true);
            target->setText(QStringLiteral("Could not load the QR image. Check the picture in the shop profile."));
        }
    }
    // The task waits for the card to close before it ends.
    co_await std::move(shown);
}

QCoro::Task<bool> showRecordPaymentDialog(QWidget *page, state::ProviderContainer &container, db::Order order)
{
    // A snapshot: an image added to the shop profile meanwhile shows next time.
    std::optional<db::ShopSetting> settings;
    const auto current = container.read(shopSettingsProvider);
    // If the settings are still loading or have failed, this dialog gets no QR tiles.
    if (current.hasValue() && !current.hasError())
        settings = current.value();
    auto *dialog = new RecordPaymentDialog(container, std::move(order), std::move(settings), page);
    dialog->open(page);
    auto run = dialog->exec();
    const std::optional<QVariant> result = co_await std::move(run);
    // The function returns true only when the dialog ends with a result that converts to true. No
    // result, or any other result, gives false.
    co_return result && result->toBool();
}

} // namespace qv::ui
