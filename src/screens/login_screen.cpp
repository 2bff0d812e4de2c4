/*
 * Builds the sign-in screen: a branding column beside or above a glass card with Business and
 * Employee tabs, plus buttons that push account creation or offline setup onto the Navigator. Each
 * tab's Log In button gets an action only when all of its fields are filled. It starts a detached
 * login on authProvider's notifier, and the result comes back through the listener set up in the
 * constructor. Before each attempt, the typed tab and addresses are saved in a process-wide Typed,
 * so a screen built later restores them. applyWidth switches the layout between one and two
 * columns at 700 pixels.
 */
#include "screens/login_screen.h"

#include "core/utils/clock.h"
#include "providers/auth_provider.h"
#include "screens/qr_scanner_screen.h"
#include "screens/setup_screen.h"
#include "screens/signin_common.h"
#include "widgets/app_colors.h"
#include "widgets/common_widgets.h"
#include "widgets/fonts.h"
#include "widgets/navigator.h"
#include "widgets/snack_bar.h"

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

// Widths above this put the branding and the form side by side. Widths at or below it stack them.
constexpr int kTwoColumnAbove = 700;

// What was typed when the last attempt started, so the screen built after a
// failed attempt (the spinner stands in for it meanwhile) keeps the tab and
// the addresses. Passwords are not kept.
struct Typed {
    int tab = 0;
    QString businessEmail;
    QString businessId;
    QString employeeEmail;
};
// The function-local static means one Typed is shared by every LoginScreen for the life of the
// process. A new screen reads what an earlier one stored.
Typed &lastTyped()
{
    static Typed typed;
    return typed;
}

// The given colour tints both the icon and the text. Disabled buttons, which refresh produces
// while loading, fade to translucent white.
QPushButton *entryButton(const QString &objectName, const QString &text, const QString &icon, QRgb color)
{
    auto *button = new QPushButton(materialIcon(icon, QColor::fromRgba(color), 20), text);
    button->setObjectName(objectName);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(Fonts::sub(15, QFont::DemiBold));
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; padding: 6px; }"
                                         "QPushButton:disabled { color: rgba(255,255,255,0.4); }")
                              .arg(QColor::fromRgba(color).name()));
    return button;
}

} // namespace

LoginScreen::LoginScreen(state::ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , _container(container)
{
    setObjectName(QStringLiteral("loginScreen"));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    outer->addWidget(scroll);

    auto *viewport = new QWidget;
    auto *centre = new QVBoxLayout(viewport);
    centre->setContentsMargins(24, 24, 24, 24);
    centre->setAlignment(Qt::AlignCenter);
    scroll->setWidget(viewport);

    _content = new QWidget;
    _content->setObjectName(QStringLiteral("loginContent"));
    _row = new QBoxLayout(QBoxLayout::TopToBottom, _content);
    _row->setContentsMargins(0, 0, 0, 0);
    _row->setSpacing(32);
    centre->addWidget(_content, 0, Qt::AlignCenter);

    _branding = _buildBranding();
    _right = new QWidget;
    auto *rightLayout = new QVBoxLayout(_right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(16);
    rightLayout->addWidget(_buildGlassCard());
    rightLayout->addWidget(_buildEntries());
    _row->addWidget(_branding);
    _row->addWidget(_right);

    // Every auth state change re-runs refresh, so the button spinners and the entry buttons follow
    // isLoading.
    _subscription = _container.listen(
        authProvider,
        [this](const AuthState &) {
            refresh();
            // Later in this turn: the root view may be replacing this screen,
            // and the new one reports the error instead.
            QTimer::singleShot(0, this, [this] { reportError(); });
        },
        false);
    // This has to run after _buildGlassCard, which creates _tabs and the inputs. It replaces the
    // index 0 chosen there with the saved tab.
    const Typed &typed = lastTyped();
    _tabs->setCurrentIndex(typed.tab);
    _businessEmail->setText(typed.businessEmail);
    _employeeBusinessId->setText(typed.businessId);
    _employeeEmail->setText(typed.employeeEmail);
    // Called explicitly so the buttons match the restored texts and the current loading state even
    // before any change arrives.
    refresh();
    // A failure of a step that ran while this screen was not shown.
    QTimer::singleShot(0, this, [this] { reportError(); });
    // The widget's size may not be final during construction. resizeEvent applies the real width
    // later.
    applyWidth(width());
}

LoginScreen::~LoginScreen() = default;

void LoginScreen::reportError()
{
    const AuthState state = _container.read(authProvider);
    // If no error is set, or a step is still running, nothing is shown. Clearing the error after
    // showing it means the deferred calls from the constructor and the listener cannot report the
    // same error twice.
    if (state.error.isEmpty() || state.isLoading)
        return;
    showSignInError(this, state.error);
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
    applyWidth(event->size().width());
}

void LoginScreen::applyWidth(int width)
{
    // The 48 subtracted below matches the 24-pixel side margins of the centring layout. For
    // example, width 900 gives two columns and a content width of min(1000, 852) = 852. Width 500
    // stacks them at min(450, 452) = 450. Width 30 clamps to 0.
    const bool two = width > kTwoColumnAbove;
    _twoColumn = two;
    if (two) {
        _row->setDirection(QBoxLayout::LeftToRight);
        // The branding and the form share the row 2:3.
        _row->setStretch(0, 2);
        _row->setStretch(1, 3);
        _content->setFixedWidth(std::min(1000, std::max(0, width - 48)));
        _brandTitle->setAlignment(Qt::AlignLeft);
        _brandSubtitle->setAlignment(Qt::AlignLeft);
        _row->setAlignment(_branding, Qt::AlignLeft | Qt::AlignVCenter);
    } else {
        _row->setDirection(QBoxLayout::TopToBottom);
        _row->setStretch(0, 0);
        _row->setStretch(1, 0);
        _content->setFixedWidth(std::min(450, std::max(0, width - 48)));
        _brandTitle->setAlignment(Qt::AlignHCenter);
        _brandSubtitle->setAlignment(Qt::AlignHCenter);
        _row->setAlignment(_branding, Qt::AlignHCenter);
    }
}

QWidget *LoginScreen::_buildBranding()
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("branding"));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto *badge = new QLabel;
    badge->setFixedSize(96, 96);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(materialIconPixmap(QStringLiteral("local_laundry_service"), Qt::white, 52));
    badge->setStyleSheet(QStringLiteral("background: rgba(255,255,255,0.18); border-radius: 48px;"
                                        " border: 1px solid rgba(255,255,255,0.35);"));
    _brandTitle = new QLabel(QStringLiteral("Quorvane"));
    _brandTitle->setObjectName(QStringLiteral("brandTitle"));
    _brandTitle->setFont(Fonts::head(40, QFont::Bold));
    _brandTitle->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    _brandSubtitle = new QLabel(QStringLiteral("Smart Laundry Management"));
    _brandSubtitle->setObjectName(QStringLiteral("brandSubtitle"));
    _brandSubtitle->setFont(Fonts::sub(17));
    _brandSubtitle->setStyleSheet(QStringLiteral("color: rgba(255,255,255,0.85); background: transparent;"));
    layout->addWidget(badge, 0, Qt::AlignLeft);
    layout->addWidget(_brandTitle);
    layout->addWidget(_brandSubtitle);
    return box;
}

// The lambda keeps a pointer to the member flag passed in. Each trigger flips that flag, sets
// obscuring to match and swaps the eye icon, so the member always records whether this field is
// hidden.
AppInput *LoginScreen::passwordField(const QString &objectName, bool &hidden)
{
    auto *field = new AppInput(QStringLiteral("Password"));
    field->setObjectName(objectName);
    field->setObscureText(true);
    QAction *toggle = field->lineEdit()->addAction(materialIcon(QStringLiteral("visibility_off"), QColor(0x75, 0x75, 0x75)),
                                                   QLineEdit::TrailingPosition);
    toggle->setObjectName(objectName + QStringLiteral("Toggle"));
    toggle->setToolTip(QStringLiteral("Show password"));
    bool *flag = &hidden;
    connect(toggle, &QAction::triggered, field, [field, toggle, flag] {
        *flag = !*flag;
        field->setObscureText(*flag);
        toggle->setIcon(materialIcon(*flag ? QStringLiteral("visibility_off") : QStringLiteral("visibility"),
                                     QColor(0x75, 0x75, 0x75)));
    });
    return field;
}

QWidget *LoginScreen::_buildGlassCard()
{
    auto *card = new GlassCard(0.16);
    card->setObjectName(QStringLiteral("signInCard"));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(20, 16, 20, 20);
    _tabs = new QTabWidget;
    _tabs->setObjectName(QStringLiteral("signInTabs"));
    _tabs->setDocumentMode(true);
    _tabs->tabBar()->setExpanding(true);
    _tabs->tabBar()->setFont(Fonts::head(15, QFont::DemiBold));
    _tabs->setStyleSheet(QStringLiteral(
        "QTabWidget::pane { border: none; background: transparent; }"
        "QTabBar::tab { color: rgba(255,255,255,0.7); background: transparent; padding: 10px; border: none;"
        " border-bottom: 2px solid transparent; }"
        "QTabBar::tab:selected { color: white; border-bottom: 2px solid white; }"));
    _tabs->addTab(_buildBusinessTab(), QStringLiteral("Business"));
    _tabs->addTab(_buildEmployeeTab(), QStringLiteral("Employee"));
    // A fixed height keeps the card from changing size when the tabs, which hold different numbers
    // of fields, are switched.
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
    layout->setContentsMargins(0, 16, 0, 0);
    layout->setSpacing(12);
    _businessEmail = new AppInput(QStringLiteral("Email"));
    _businessEmail->setObjectName(QStringLiteral("businessEmailInput"));
    _businessEmail->setKeyboardType(InputKind::email);
    _businessPassword = passwordField(QStringLiteral("businessPasswordInput"), _businessHidden);
    auto *forgot = new QPushButton(QStringLiteral("Forgot Password?"));
    forgot->setObjectName(QStringLiteral("forgotPasswordButton"));
    forgot->setFlat(true);
    forgot->setCursor(Qt::PointingHandCursor);
    forgot->setFont(Fonts::sub(14));
    forgot->setStyleSheet(QStringLiteral("color: white; background: transparent; border: none;"));
    // No password reset yet: the button is there and does nothing.
    _businessLogin = new PrimaryButton(QStringLiteral("Log In"));
    _businessLogin->setObjectName(QStringLiteral("businessLoginButton"));
    static_cast<PrimaryButton *>(_businessLogin)->setIconName(QStringLiteral("login"));
    layout->addWidget(_businessEmail);
    layout->addWidget(_businessPassword);
    layout->addWidget(forgot, 0, Qt::AlignRight);
    layout->addStretch(1);
    layout->addWidget(_businessLogin);
    // Every edit re-runs refresh, so the Log In button gains or loses its action as the fields
    // fill or empty.
    for (AppInput *field : {_businessEmail, _businessPassword})
        connect(field, &AppInput::textChanged, this, [this] { refresh(); });
    return tab;
}

QWidget *LoginScreen::_buildEmployeeTab()
{
    auto *tab = new QWidget;
    tab->setObjectName(QStringLiteral("employeeTab"));
    auto *layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 16, 0, 0);
    layout->setSpacing(12);
    _employeeBusinessId = new AppInput(QStringLiteral("Business ID"));
    _employeeBusinessId->setObjectName(QStringLiteral("employeeBusinessIdInput"));
    QAction *scan = _employeeBusinessId->lineEdit()->addAction(
        materialIcon(QStringLiteral("qr_code_scanner"), QColor::fromRgba(colors::primary)), QLineEdit::TrailingPosition);
    scan->setObjectName(QStringLiteral("scanQrAction"));
    scan->setToolTip(QStringLiteral("Scan QR Code"));
    // The scanner's result is written into the Business ID field; see _scanQrCode.
    connect(scan, &QAction::triggered, this, [this] { _scanQrCode(); });
    _employeeEmail = new AppInput(QStringLiteral("Email"));
    _employeeEmail->setObjectName(QStringLiteral("employeeEmailInput"));
    _employeePassword = passwordField(QStringLiteral("employeePasswordInput"), _employeeHidden);
    _employeeLogin = new PrimaryButton(QStringLiteral("Log In"));
    _employeeLogin->setObjectName(QStringLiteral("employeeLoginButton"));
    static_cast<PrimaryButton *>(_employeeLogin)->setIconName(QStringLiteral("login"));
    layout->addWidget(_employeeBusinessId);
    layout->addWidget(_employeeEmail);
    layout->addWidget(_employeePassword);
    layout->addStretch(1);
    layout->addWidget(_employeeLogin);
    for (AppInput *field : {_employeeBusinessId, _employeeEmail, _employeePassword})
        connect(field, &AppInput::textChanged, this, [this] { refresh(); });
    return tab;
}

QWidget *LoginScreen::_buildEntries()
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    _createAccount = entryButton(QStringLiteral("createAccountButton"), QStringLiteral("Create New Business Account"),
                                 QStringLiteral("add_business"), colors::white);
    _offlineSetup = entryButton(QStringLiteral("offlineSetupButton"), QStringLiteral("Set Up Offline Shop"),
                                QStringLiteral("cloud_off"), 0xFF90CAF9);
    connect(_createAccount, &QPushButton::clicked, this,
            [this] { Navigator::of(this)->push(new RegisterBusinessScreen(_container)); });
    // Each click creates a fresh random identifier for the new shop's setup screen.
    connect(_offlineSetup, &QPushButton::clicked, this,
            [this] { Navigator::of(this)->push(new SetupScreen(_container, Ids::uuidV4())); });
    layout->addWidget(_createAccount, 0, Qt::AlignHCenter);
    layout->addWidget(_offlineSetup, 0, Qt::AlignHCenter);
    return box;
}

void LoginScreen::refresh()
{
    // filled trims first, so a field holding only spaces counts as empty.
    _isLoading = _container.read(authProvider).isLoading;
    const auto filled = [](std::initializer_list<AppInput *> fields) {
        for (AppInput *field : fields)
            if (field->text().trimmed().isEmpty())
                return false;
        return true;
    };
    auto *business = static_cast<PrimaryButton *>(_businessLogin);
    auto *employee = static_cast<PrimaryButton *>(_employeeLogin);
    business->setLoading(_isLoading);
    employee->setLoading(_isLoading);
    // When a field is empty, an empty std::function is passed, so pressing the button has no login
    // to run.
    business->setOnPressed(filled({_businessEmail, _businessPassword}) ? std::function<void()>([this] { _loginBusiness(); })
                                                                        : std::function<void()>());
    employee->setOnPressed(filled({_employeeBusinessId, _employeeEmail, _employeePassword})
                               ? std::function<void()>([this] { _loginEmployee(); })
                               : std::function<void()>());
    // Leaving the screen is blocked while a login is in progress.
    _createAccount->setEnabled(!_isLoading);
    _offlineSetup->setEnabled(!_isLoading);
}

void LoginScreen::_loginBusiness()
{
    // All three addresses are saved, not only this tab's, so the other tab keeps its text too.
    // They are stored untrimmed, exactly as typed, while the login call below gets trimmed values.
    lastTyped() = Typed{0, _businessEmail->text(), _employeeBusinessId->text(), _employeeEmail->text()};
    AuthNotifier *auth = _container.notifier(authProvider);
    // The task is not awaited. Its outcome reaches the screen only through the authProvider
    // listener.
    runDetached(auth->loginBusinessAccount(_businessEmail->text().trimmed(), _businessPassword->text().trimmed()));
}

void LoginScreen::_loginEmployee()
{
    // Same as for the business login, but tab 1 is saved so the Employee tab comes back selected.
    lastTyped() = Typed{1, _businessEmail->text(), _employeeBusinessId->text(), _employeeEmail->text()};
    AuthNotifier *auth = _container.notifier(authProvider);
    runDetached(auth->loginEmployeeAccount(_employeeBusinessId->text().trimmed(), _employeeEmail->text().trimmed(),
                                           _employeePassword->text().trimmed()));
}

QCoro::Task<> LoginScreen::_scanQrCode()
{
    // The screen can be destroyed while the scanner is open. The QPointer lets the code after the
    // await notice this and stop before touching members.
    QPointer<LoginScreen> self(this);
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    // pushFor yields an empty optional or an empty string when nothing was scanned. The field is
    // then left unchanged.
    const std::optional<QString> text = co_await navigator->pushFor<QString>(new QrScannerScreen(true));
    if (!self)
        co_return;
    if (text && !text->isEmpty())
        _employeeBusinessId->setText(*text);
}

} // namespace qv::ui
