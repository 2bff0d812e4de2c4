/*
 * Builds the cloud sign-in screen and keeps its buttons in step with the sign-in state and the
 * typed text. The constructor lays out the branding, a card with Business and Employee tabs and
 * two entry links, then listens to authProvider: each change re-runs _refresh and queues
 * _reportError for the next event-loop turn. Pressing Log In first stores the typed texts as a
 * draft in signInDraftProvider and then starts a detached sign-in, and the next screen built after
 * a failure takes that draft back once. _applyWidth switches between one and two columns as the
 * width crosses 700, and the offline-setup and QR-scan coroutines check after each await that the
 * screen still exists.
 */
#include "screens/signin/login_screen.h"

#include "core/utils/clock.h"
#include "providers/auth_provider.h"
#include "providers/profiles_provider.h"
#include "providers/signin_form_provider.h"
#include "screens/orders/qr_scanner_screen.h"
#include "screens/signin/setup_screen.h"
#include "screens/signin/signin_common.h"
#include "widgets/style/palette.h"
#include "widgets/common_widgets.h"
#include "widgets/fonts.h"
#include "widgets/navigator.h"
#include "widgets/snack_bar.h"
#include "widgets/style/scales.h"
#include "widgets/text_roles.h"

#include <QAction>
#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

namespace qv::ui {

namespace {

// Widths strictly above 700 get two columns; exactly 700 stays single-column.
constexpr int kTwoColumnAbove = 700;

// A flat, hand-cursor text button with a compact icon in the given colour; it carries the same
// "link" property as the forgot-password button.
QPushButton *entryButton(const QString &objectName, const QString &text, const QString &icon, QRgb color)
{
    auto *button = new QPushButton(materialIcon(icon, QColor::fromRgba(color), iconSize::compact), text);
    button->setObjectName(objectName);
    button->setProperty("link", true);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(textFont(TextRole::bodyStrong));
    return button;
}

} // namespace

LoginScreen::LoginScreen(state::ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , _container(container)
{
    setObjectName(QStringLiteral("loginScreen"));
    setProperty("signInSurface", QStringLiteral("glass"));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *viewport = new QWidget;
    auto *centre = new QVBoxLayout(viewport);
    centre->setContentsMargins(space::xlarge, space::xlarge, space::xlarge, space::xlarge);
    centre->setAlignment(Qt::AlignCenter);
    _scroll = signInScroll(viewport);
    outer->addWidget(_scroll);

    _content = new QWidget;
    _content->setObjectName(QStringLiteral("loginContent"));
    // Starts top-to-bottom; _applyWidth at the end of the constructor sets the direction that fits
    // the real width.
    _row = new QBoxLayout(QBoxLayout::TopToBottom, _content);
    _row->setContentsMargins(0, 0, 0, 0);
    _row->setSpacing(space::huge);
    centre->addWidget(_content, 0, Qt::AlignCenter);

    // Order matters: these builders set _brandTitle, _brandSubtitle, _badge, _tabs and every
    // field, all of which _restoreDraft, _refresh and _applyWidth use below.
    _branding = _buildBranding();
    _right = new QWidget;
    auto *rightLayout = new QVBoxLayout(_right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(space::regular);
    rightLayout->addWidget(_buildGlassCard());
    _entries = _buildEntries();
    rightLayout->addWidget(_entries);
    _row->addWidget(_branding);
    _row->addWidget(_right);

    _subscription = _container.listen(
        authProvider,
        [this](const AuthState &) {
            _refresh();
            // Later in this turn: the root view may be replacing this screen,
            // and the new one reports the error instead.
            QTimer::singleShot(0, this, [this] { _reportError(); });
        },
        false);
    // Known before the offline-setup entry is pressed, so it answers at once.
    _shopWatch = _container.listen(offlineShopExistsProvider, [](const state::AsyncValue<bool> &) {}, true);
    // The draft comes back before _refresh so the Log In buttons match the restored texts and the
    // current loading state.
    _restoreDraft();
    _refresh();
    // A failure of a step that ran while this screen was not shown.
    QTimer::singleShot(0, this, [this] { _reportError(); });
    // The width at construction may not be final; resizeEvent applies every later width.
    _applyWidth(width());
}

LoginScreen::~LoginScreen() = default;

void LoginScreen::_restoreDraft()
{
    // The texts of the attempt that just ended come back once, after a
    // failure; any other opening starts empty on the Business tab.
    auto *draftHolder = _container.notifier(signInDraftProvider);
    // The draft is cleared before the check, so at most one screen ever gets it back, and it is
    // dropped when no error is pending, e.g. after a successful sign-in.
    const std::optional<SignInDraft> draft = draftHolder->state();
    draftHolder->setState(std::nullopt);
    const AuthState state = _container.read(authProvider);
    if (!draft || state.error.isEmpty())
        return;
    // Index 0 is Business and 1 is Employee, as _keepDraft stores them; passwords are never in the
    // draft, so they stay empty.
    _tabs->setCurrentIndex(draft->tab);
    _businessEmail->setText(draft->businessEmail);
    _employeeBusinessId->setText(draft->businessId);
    _employeeEmail->setText(draft->employeeEmail);
}

// Called only from the two login methods, with 0 for Business and 1 for Employee, and only after
// the cloud check passes.
void LoginScreen::_keepDraft(int tab)
{
    _container.notifier(signInDraftProvider)
        ->setState(SignInDraft{tab, _businessEmail->text(), _employeeBusinessId->text(), _employeeEmail->text()});
}

void LoginScreen::_reportError()
{
    const AuthState state = _container.read(authProvider);
    // Nothing is shown while a step is still running; once shown, the error is cleared so neither
    // this screen nor a later one reports it again.
    if (state.error.isEmpty() || state.isLoading)
        return;
    showSignInError(this, state.error, _entries);
    _container.notifier(authProvider)->clearError();
}

void LoginScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintSignInBackground(painter, rect());
}

void LoginScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _applyWidth(event->size().width());
}

void LoginScreen::_applyWidth(int width)
{
    // For example, width 900 gives two columns and room 840, so the content is 840 wide (at most
    // 1000); width 1200 gives 1000; width 500 gives one column and room 440, under the 450 cap;
    // widths under 60 give room 0.
    const bool two = width > kTwoColumnAbove;
    _twoColumn = two;
    // The page's margins and room for the vertical scroll bar.
    const int room = std::max(0, width - 48 - 12);
    if (two) {
        _row->setDirection(QBoxLayout::LeftToRight);
        // Branding and card share extra width 2 to 3; the single-column branch resets both to 0.
        _row->setStretch(0, 2);
        _row->setStretch(1, 3);
        _content->setFixedWidth(std::min(1000, room));
        _brandTitle->setAlignment(Qt::AlignLeft);
        _brandSubtitle->setAlignment(Qt::AlignLeft);
        _row->setAlignment(_branding, Qt::AlignLeft | Qt::AlignVCenter);
        _branding->layout()->setAlignment(_badge, Qt::AlignLeft);
    } else {
        _row->setDirection(QBoxLayout::TopToBottom);
        _row->setStretch(0, 0);
        _row->setStretch(1, 0);
        _content->setFixedWidth(std::min(450, room));
        _brandTitle->setAlignment(Qt::AlignHCenter);
        _brandSubtitle->setAlignment(Qt::AlignHCenter);
        _row->setAlignment(_branding, Qt::AlignHCenter);
        _branding->layout()->setAlignment(_badge, Qt::AlignHCenter);
    }
}

QWidget *LoginScreen::_buildBranding()
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("branding"));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(space::medium);
    auto *badge = new QLabel;
    badge->setObjectName(QStringLiteral("brandBadge"));
    badge->setFixedSize(96, 96);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(materialIconPixmap(QStringLiteral("local_laundry_service"), Qt::white, 52));
    _brandTitle = new QLabel(QStringLiteral("Quorvane"));
    _brandTitle->setObjectName(QStringLiteral("brandTitle"));
    _brandTitle->setFont(Fonts::head(fontSize::hero, QFont::Bold));
    _brandSubtitle = textLabel(QStringLiteral("Smart Laundry Management"), TextRole::body, TextTone::muted);
    _brandSubtitle->setObjectName(QStringLiteral("brandSubtitle"));
    _brandSubtitle->setFont(Fonts::sub(fontSize::subtitleLarge));
    _badge = badge;
    layout->addWidget(badge, 0, Qt::AlignLeft);
    layout->addWidget(_brandTitle);
    layout->addWidget(_brandSubtitle);
    return box;
}

// The toggle writes through a pointer to the screen's own flag (_businessHidden or
// _employeeHidden), so each field keeps its state apart; the flag starts true, matching the
// obscured text and the visibility_off icon.
AppInput *LoginScreen::_passwordField(const QString &objectName, bool &hidden)
{
    auto *field = new AppInput(QStringLiteral("Password"));
    field->setObjectName(objectName);
    field->setIconName(QStringLiteral("lock"));
    field->setObscureText(true);
    const QColor eye = QColor::fromRgba(colors::grey600);
    QAction *toggle =
        field->lineEdit()->addAction(materialIcon(QStringLiteral("visibility_off"), eye), QLineEdit::TrailingPosition);
    toggle->setObjectName(objectName + QStringLiteral("Toggle"));
    toggle->setToolTip(QStringLiteral("Show password"));
    bool *flag = &hidden;
    connect(toggle, &QAction::triggered, field, [field, toggle, flag, eye] {
        *flag = !*flag;
        field->setObscureText(*flag);
        toggle->setIcon(materialIcon(*flag ? QStringLiteral("visibility_off") : QStringLiteral("visibility"), eye));
        toggle->setToolTip(*flag ? QStringLiteral("Show password") : QStringLiteral("Hide password"));
    });
    return field;
}

QWidget *LoginScreen::_buildGlassCard()
{
    auto *card = new GlassCard(0.16);
    card->setObjectName(QStringLiteral("signInCard"));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(space::large, space::regular, space::large, space::large);
    _tabs = new QTabWidget;
    _tabs->setObjectName(QStringLiteral("signInTabs"));
    _tabs->setDocumentMode(true);
    _tabs->tabBar()->setExpanding(true);
    _tabs->tabBar()->setFont(Fonts::head(fontSize::bodyLarge, QFont::DemiBold));
    _tabs->tabBar()->setDrawBase(false);
    _tabs->addTab(_buildBusinessTab(), QStringLiteral("Business"));
    _tabs->addTab(_buildEmployeeTab(), QStringLiteral("Employee"));
    // A fixed height keeps the card the same size on both tabs although they hold different
    // numbers of fields.
    _tabs->setFixedHeight(370);
    _tabs->setCurrentIndex(0);
    layout->addWidget(_tabs);
    return card;
}

QWidget *LoginScreen::_buildBusinessTab()
{
    auto *tab = new QWidget;
    tab->setObjectName(QStringLiteral("businessTab"));
    auto *layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, space::regular, 0, 0);
    layout->setSpacing(space::medium);
    _businessEmail = new AppInput(QStringLiteral("Email"));
    _businessEmail->setObjectName(QStringLiteral("businessEmailInput"));
    _businessEmail->setKeyboardType(InputKind::email);
    _businessEmail->setIconName(QStringLiteral("email"));
    _businessPassword = _passwordField(QStringLiteral("businessPasswordInput"), _businessHidden);
    auto *forgot = new QPushButton(QStringLiteral("Forgot Password?"));
    forgot->setObjectName(QStringLiteral("forgotPasswordButton"));
    forgot->setProperty("link", true);
    forgot->setFlat(true);
    forgot->setCursor(Qt::PointingHandCursor);
    forgot->setFont(textFont(TextRole::body));
    // No password reset yet: the button is there and does nothing.
    _businessLogin = new PrimaryButton(QStringLiteral("Log In"));
    _businessLogin->setObjectName(QStringLiteral("businessLoginButton"));
    _businessLogin->setIconName(QStringLiteral("login"));
    layout->addWidget(_businessEmail);
    layout->addWidget(_businessPassword);
    layout->addWidget(forgot, 0, Qt::AlignRight);
    layout->addStretch(1);
    layout->addWidget(_businessLogin);
    // Every keystroke re-runs _refresh, so Log In gets its action only once both fields hold
    // non-blank text.
    for (AppInput *field : {_businessEmail, _businessPassword})
        connect(field, &AppInput::textChanged, this, [this] { _refresh(); });
    return tab;
}

QWidget *LoginScreen::_buildEmployeeTab()
{
    auto *tab = new QWidget;
    tab->setObjectName(QStringLiteral("employeeTab"));
    auto *layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, space::regular, 0, 0);
    layout->setSpacing(space::medium);
    _employeeBusinessId = new AppInput(QStringLiteral("Business ID"));
    _employeeBusinessId->setObjectName(QStringLiteral("employeeBusinessIdInput"));
    _employeeBusinessId->setIconName(QStringLiteral("business"));
    QAction *scan = _employeeBusinessId->lineEdit()->addAction(
        materialIcon(QStringLiteral("qr_code_scanner"), QColor::fromRgba(colors::primary)), QLineEdit::TrailingPosition);
    scan->setObjectName(QStringLiteral("scanQrAction"));
    scan->setToolTip(QStringLiteral("Scan QR Code"));
    // The scan runs as a coroutine that waits for the scanner page; see _scanQrCode.
    connect(scan, &QAction::triggered, this, [this] { _scanQrCode(); });
    _employeeEmail = new AppInput(QStringLiteral("Email"));
    _employeeEmail->setObjectName(QStringLiteral("employeeEmailInput"));
    _employeeEmail->setIconName(QStringLiteral("person"));
    _employeePassword = _passwordField(QStringLiteral("employeePasswordInput"), _employeeHidden);
    _employeeLogin = new PrimaryButton(QStringLiteral("Log In"));
    _employeeLogin->setObjectName(QStringLiteral("employeeLoginButton"));
    _employeeLogin->setIconName(QStringLiteral("login"));
    layout->addWidget(_employeeBusinessId);
    layout->addWidget(_employeeEmail);
    layout->addWidget(_employeePassword);
    layout->addStretch(1);
    layout->addWidget(_employeeLogin);
    for (AppInput *field : {_employeeBusinessId, _employeeEmail, _employeePassword})
        connect(field, &AppInput::textChanged, this, [this] { _refresh(); });
    return tab;
}

QWidget *LoginScreen::_buildEntries()
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(space::tiny);
    _createAccount = entryButton(QStringLiteral("createAccountButton"), QStringLiteral("Create New Business Account"),
                                 QStringLiteral("add_business"), colors::white);
    _offlineSetup = entryButton(QStringLiteral("offlineSetupButton"), QStringLiteral("Set Up Offline Shop"),
                                QStringLiteral("cloud_off"), colors::blue200);
    connect(_createAccount, &QPushButton::clicked, this,
            [this] { Navigator::of(this)->push(new RegisterBusinessScreen(_container)); });
    // runDetached lets the coroutine outlive this call; it guards itself with a QPointer after
    // each await.
    connect(_offlineSetup, &QPushButton::clicked, this, [this] { runDetached(_openOfflineSetup()); });
    layout->addWidget(_createAccount, 0, Qt::AlignHCenter);
    layout->addWidget(_offlineSetup, 0, Qt::AlignHCenter);
    return box;
}

// Both buttons show the loading state, and the entry links are disabled while loading. A Log In
// button gets a handler only when each of its fields is non-blank after trimming; otherwise it
// gets an empty function, e.g. e-mail "a@b" with password "  " leaves Business Log In without an
// action.
void LoginScreen::_refresh()
{
    _isLoading = _container.read(authProvider).isLoading;
    const auto filled = [](std::initializer_list<AppInput *> fields) {
        for (AppInput *field : fields)
            if (field->text().trimmed().isEmpty())
                return false;
        return true;
    };
    PrimaryButton *business = _businessLogin;
    PrimaryButton *employee = _employeeLogin;
    business->setLoading(_isLoading);
    employee->setLoading(_isLoading);
    business->setOnPressed(filled({_businessEmail, _businessPassword}) ? std::function<void()>([this] { _loginBusiness(); })
                                                                        : std::function<void()>());
    employee->setOnPressed(filled({_employeeBusinessId, _employeeEmail, _employeePassword})
                               ? std::function<void()>([this] { _loginEmployee(); })
                               : std::function<void()>());
    _createAccount->setEnabled(!_isLoading);
    _offlineSetup->setEnabled(!_isLoading);
}

// Checked when Log In is pressed, not in _refresh, so the button stays pressable and explains the
// problem with an error snack bar instead.
bool LoginScreen::_cloudConfigured()
{
    if (_container.read(cloudSignInConfiguredProvider))
        return true;
    showSignInError(this, cloudNotSetUpText(), _entries);
    return false;
}

void LoginScreen::_loginBusiness()
{
    if (!_cloudConfigured())
        return;
    _keepDraft(0);
    AuthNotifier *auth = _container.notifier(authProvider);
    // Every text is trimmed, the password too, so spaces typed around it never reach the sign-in.
    runDetached(auth->loginBusinessAccount(_businessEmail->text().trimmed(), _businessPassword->text().trimmed()));
}

void LoginScreen::_loginEmployee()
{
    if (!_cloudConfigured())
        return;
    _keepDraft(1);
    AuthNotifier *auth = _container.notifier(authProvider);
    runDetached(auth->loginEmployeeAccount(_employeeBusinessId->text().trimmed(), _employeeEmail->text().trimmed(),
                                           _employeePassword->text().trimmed()));
}

// A loaded, settled value answers at once; otherwise the provider is awaited, and a failure leaves
// shopExists false so the setup screen opens. The screen may be gone after the await, hence the
// QPointer check.
QCoro::Task<> LoginScreen::_openOfflineSetup()
{
    QPointer<LoginScreen> self(this);
    bool shopExists = false;
    const state::AsyncValue<bool> known = _container.read(offlineShopExistsProvider);
    if (known.hasValue() && !known.isLoading()) {
        shopExists = known.value();
    } else {
        try {
            shopExists = co_await _container.future(offlineShopExistsProvider);
        } catch (...) {
            // Unknown: the setup itself checks again before it writes.
        }
        if (!self)
            co_return;
    }
    if (shopExists) {
        // One offline shop per computer: a second one would leave one of the
        // two without a way in. Its PIN sign-in opens instead, as at start-up.
        SnackBar::showInfo(this, offlineShopExistsNote(), true);
        // Returns without pushing a setup screen, so no second offline shop is started.
        _container.invalidate(authProvider);
        co_return;
    }
    if (Navigator *navigator = Navigator::of(this))
        navigator->push(new SetupScreen(_container, Ids::uuidV4()));
}

// Pushes the scanner page and waits for its result. A missing or empty text, e.g. when the scan is
// cancelled, leaves the typed business ID as it was. A scanned text replaces it, and textChanged
// then re-runs _refresh.
QCoro::Task<> LoginScreen::_scanQrCode()
{
    QPointer<LoginScreen> self(this);
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    const std::optional<QString> text = co_await navigator->pushFor<QString>(new QrScannerScreen(true, navigator));
    if (!self)
        co_return;
    if (text && !text->isEmpty())
        _employeeBusinessId->setText(*text);
}

} // namespace qv::ui
