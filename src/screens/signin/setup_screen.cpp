/*
 * Two sign-in forms: SetupScreen collects the shop and owner details plus a 4-digit PIN to start
 * an offline session, and RegisterBusinessScreen collects business details and a password to
 * register an account. Each builds AppInput fields with validators, checks them with validateForm
 * before its asynchronous submit, and blocks a second submit with a busy flag while its button
 * shows loading. Both await an AuthNotifier call while holding a QPointer to themselves, since the
 * screen can be destroyed during the wait, and on success pop the navigator to home. Failures are
 * shown by showSignInError beside the submit button.
 */
#include "screens/signin/setup_screen.h"

#include "core/state/async_value.h"
#include "providers/auth_provider.h"
#include "providers/profiles_provider.h"
#include "screens/signin/signin_common.h"
#include "widgets/app_bar.h"
#include "widgets/common_widgets.h"
#include "widgets/fonts.h"
#include "widgets/navigator.h"
#include "widgets/snack_bar.h"
#include "widgets/style/scales.h"
#include "widgets/text_roles.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv::ui {

namespace {

// Error text for an empty field, std::nullopt to accept; the text is not trimmed, so a single
// space passes.
std::optional<QString> required(const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral("Required");
    return std::nullopt;
}

// Builds one form input; kind defaults to plain text.
AppInput *field(const QString &objectName, const QString &label, const QString &icon, InputLook look,
                InputKind kind = InputKind::text)
{
    auto *input = new AppInput(label);
    input->setObjectName(objectName);
    input->setKeyboardType(kind);
    input->setIconName(icon);
    input->setLook(look);
    return input;
}

} // namespace

// ---- SetupScreen ----

SetupScreen::SetupScreen(state::ProviderContainer &container, QString businessId, QWidget *parent)
    : QWidget(parent)
    , _container(container)
    , _businessId(std::move(businessId))
{
    setObjectName(QStringLiteral("setupScreen"));
    setProperty("signInSurface", QStringLiteral("glass"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // A transparent bar over the gradient, without a way back.
    auto *bar = new QLabel(QStringLiteral("Shop Setup"));
    bar->setObjectName(QStringLiteral("setupAppBar"));
    bar->setFont(textFont(TextRole::title));
    bar->setFixedHeight(56);
    bar->setContentsMargins(space::large, 0, space::large, 0);
    outer->addWidget(bar);

    auto *card = new GlassCard(0.16);
    card->setObjectName(QStringLiteral("setupCard"));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(space::xlarge, space::xxlarge, space::xlarge, space::xxlarge);
    layout->setSpacing(space::mediumLarge);
    auto *icon = new QLabel;
    icon->setAlignment(Qt::AlignHCenter);
    icon->setPixmap(materialIconPixmap(QStringLiteral("store"), Qt::white, iconSize::empty));
    layout->addWidget(icon);
    QLabel *title = textLabel(QStringLiteral("Welcome to Quorvane"), TextRole::headline);
    title->setObjectName(QStringLiteral("setupTitle"));
    title->setFont(Fonts::head(fontSize::headlineLarge));
    QLabel *subtitle = textLabel(QStringLiteral("Let's set up your business profile to get started."), TextRole::bodyLarge,
                                 TextTone::muted);
    subtitle->setObjectName(QStringLiteral("setupSubtitle"));
    for (QLabel *line : {title, subtitle}) {
        line->setWordWrap(true);
        line->setAlignment(Qt::AlignHCenter);
        layout->addWidget(line);
    }

    _form = new QWidget;
    _form->setObjectName(QStringLiteral("setupForm"));
    auto *form = new QVBoxLayout(_form);
    form->setContentsMargins(0, space::small, 0, space::small);
    form->setSpacing(space::medium);
    const InputLook look = InputLook::translucent;
    _shopNameCtrl = field(QStringLiteral("shopNameInput"), QStringLiteral("Shop Name *"), QStringLiteral("store"), look);
    _ownerNameCtrl = field(QStringLiteral("ownerNameInput"), QStringLiteral("Owner Name *"), QStringLiteral("person"), look);
    _contactCtrl = field(QStringLiteral("contactInput"), QStringLiteral("Contact Number *"), QStringLiteral("phone"), look,
                         InputKind::phone);
    _addressCtrl = field(QStringLiteral("addressInput"), QStringLiteral("Address *"), QStringLiteral("location_on"), look);
    _pinCtrl = field(QStringLiteral("pinInput"), QStringLiteral("Login Pin Code *"), QStringLiteral("lock"), look,
                     InputKind::number);
    _pinCtrl->setObscureText(true);
    _confirmPinCtrl = field(QStringLiteral("confirmPinInput"), QStringLiteral("Confirm Pin Code *"), QStringLiteral("lock"),
                            look, InputKind::number);
    _confirmPinCtrl->setObscureText(true);
    // Only these four get the plain required check; the two PIN fields get their own validators
    // below.
    for (AppInput *input : {_shopNameCtrl, _ownerNameCtrl, _contactCtrl, _addressCtrl})
        input->setValidator(required);
    _pinCtrl->setValidator([](const QString &pin) -> std::optional<QString> {
        // Anchored at both ends, so exactly four ASCII digits pass: "1234" passes, "12a4" and
        // "12345" fail.
        static const QRegularExpression fourDigits(QStringLiteral("^[0-9]{4}$"));
        if (!fourDigits.match(pin).hasMatch())
            return QStringLiteral("Pin must be 4 digits");
        return std::nullopt;
    });
    _confirmPinCtrl->setValidator([this](const QString &confirm) -> std::optional<QString> {
        // Compares with the PIN field's text at the time of validation, so "1234" against "1243"
        // fails.
        if (confirm != _pinCtrl->text())
            return QStringLiteral("Pins do not match");
        return std::nullopt;
    });
    for (AppInput *input : {_shopNameCtrl, _ownerNameCtrl, _contactCtrl, _addressCtrl, _pinCtrl, _confirmPinCtrl})
        form->addWidget(input);
    layout->addWidget(_form);

    _saveButton = new PrimaryButton(QStringLiteral("Save & Continue"));
    _saveButton->setObjectName(QStringLiteral("saveButton"));
    _saveButton->setIconName(QStringLiteral("arrow_forward"));
    _saveButton->setOnPressed([this] { _saveAndContinue(); });
    layout->addWidget(_saveButton);

    outer->addWidget(signInCentredScroll(card, 500), 1);
}

void SetupScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintSignInBackground(painter, rect());
}

void SetupScreen::_showError(const QString &message)
{
    showSignInError(this, message, _saveButton);
}

QCoro::Task<> SetupScreen::_saveAndContinue()
{
    // validateForm runs before the flag is set, so a form with errors leaves the button usable.
    if (_saving || !validateForm(_form))
        co_return;
    QPointer<SetupScreen> self(this);
    _saving = true;
    _saveButton->setLoading(true);
    AuthNotifier *auth = _container.notifier(authProvider);
    try {
        // One offline shop per computer: with a second one, start-up could
        // reach only one of them. The PIN sign-in of the existing one opens.
        const bool shopExists = co_await _container.future(offlineShopExistsProvider);
        if (shopExists) {
            if (self) {
                // The container is taken into a local reference before popToHome, because popping
                // may destroy this screen and with it the _container member; invalidating
                // authProvider then has it built afresh.
                state::ProviderContainer &container = _container;
                SnackBar::showInfo(this, offlineShopExistsNote(), true);
                if (Navigator *navigator = Navigator::of(this))
                    navigator->popToHome();
                container.invalidate(authProvider);
            }
            co_return;
        }
        const QString shopName = _shopNameCtrl->text().trimmed();
        const QString ownerName = _ownerNameCtrl->text().trimmed();
        const QString contact = _contactCtrl->text().trimmed();
        const QString address = _addressCtrl->text().trimmed();
        const QString pin = _pinCtrl->text().trimmed();
        // The texts are trimmed before saving; the business id is the one this screen was built
        // with.
        co_await auth->startOfflineSession(shopName, ownerName, contact, address, pin, _businessId);
        if (self) {
            if (Navigator *navigator = Navigator::of(this))
                navigator->popToHome();
        }
    } catch (...) {
        // The reason is read inside the catch, where std::current_exception still holds the error.
        const QString reason = state::errorText(std::current_exception());
        if (self)
            _showError(QStringLiteral("Failed to save settings: ") + reason);
    }
    // Runs after both success and failure when the screen still exists; the shop-exists path
    // returns before it.
    if (self) {
        _saving = false;
        _saveButton->setLoading(false);
    }
}

// ---- RegisterBusinessScreen ----

RegisterBusinessScreen::RegisterBusinessScreen(state::ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , _container(container)
{
    setObjectName(QStringLiteral("registerBusinessScreen"));
    setProperty("signInSurface", QStringLiteral("light"));
    // Needed for a plain QWidget to paint the background its style sheet gives it.
    setAttribute(Qt::WA_StyledBackground, true);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *bar = new AppBar(QStringLiteral("Create Business Account"));
    bar->setObjectName(QStringLiteral("registerAppBar"));
    bar->setShowBack(true);
    outer->addWidget(bar);

    auto *card = new GlassCard(1.0);
    card->setObjectName(QStringLiteral("registerCard"));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(space::xlarge, space::xxlarge, space::xlarge, space::xxlarge);
    layout->setSpacing(space::medium);
    QLabel *heading = textLabel(QStringLiteral("Business Details"), TextRole::title);
    heading->setObjectName(QStringLiteral("registerHeading"));
    heading->setFont(Fonts::head(fontSize::headingLarge));
    QLabel *line = textLabel(QStringLiteral("Enter your business and owner information."), TextRole::body, TextTone::muted);
    line->setObjectName(QStringLiteral("registerSubtitle"));
    for (QLabel *text : {heading, line}) {
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignLeft);
        layout->addWidget(text);
    }
    layout->addWidget(_buildBusinessInfoForm());
    _submit = new PrimaryButton(QStringLiteral("Create Account"));
    _submit->setObjectName(QStringLiteral("createAccountSubmit"));
    _submit->setIconName(QStringLiteral("person_add"));
    _submit->setOnPressed([this] { _createAccount(); });
    layout->addWidget(_submit);

    outer->addWidget(signInCentredScroll(card, 700), 1);
}

// The mobile field has no validator, and the confirm field only needs to be non-empty; whether it
// matches the password is checked in _createAccount.
QWidget *RegisterBusinessScreen::_buildBusinessInfoForm()
{
    _form = new QWidget;
    _form->setObjectName(QStringLiteral("registerForm"));
    auto *form = new QVBoxLayout(_form);
    form->setContentsMargins(0, space::small, 0, space::small);
    form->setSpacing(space::medium);
    const InputLook look = InputLook::glass;
    _businessName = field(QStringLiteral("businessNameInput"), QStringLiteral("Business Name"), QStringLiteral("store"), look);
    _ownerName = field(QStringLiteral("ownerNameInput"), QStringLiteral("Owner Name"), QStringLiteral("person"), look);
    _email = field(QStringLiteral("emailInput"), QStringLiteral("Email Address"), QStringLiteral("email"), look,
                   InputKind::email);
    _mobile = field(QStringLiteral("mobileInput"), QStringLiteral("Mobile Number"), QStringLiteral("phone"), look,
                    InputKind::phone);
    _password = field(QStringLiteral("passwordInput"), QStringLiteral("Password"), QStringLiteral("lock"), look,
                      InputKind::password);
    _password->setObscureText(true);
    _confirmPassword = field(QStringLiteral("confirmPasswordInput"), QStringLiteral("Confirm Password"),
                             QStringLiteral("lock"), look, InputKind::password);
    _confirmPassword->setObscureText(true);
    _businessName->setValidator(required);
    _ownerName->setValidator(required);
    _email->setValidator([](const QString &value) -> std::optional<QString> {
        // Only an '@' is required, so "a@" passes.
        if (!value.contains(QLatin1Char('@')))
            return QStringLiteral("Enter a valid email");
        return std::nullopt;
    });
    _password->setValidator([](const QString &value) -> std::optional<QString> {
        // Counts QString code units: five characters fail, six pass.
        if (value.size() < 6)
            return QStringLiteral("Min 6 characters");
        return std::nullopt;
    });
    _confirmPassword->setValidator(required);
    for (AppInput *input : {_businessName, _ownerName, _email, _mobile, _password, _confirmPassword})
        form->addWidget(input);
    return _form;
}

// Keeps the guard flag and the button's loading look in step.
void RegisterBusinessScreen::_setBusy(bool busy)
{
    _busy = busy;
    _submit->setLoading(busy);
}

QCoro::Task<> RegisterBusinessScreen::_createAccount()
{
    if (_busy)
        co_return;
    if (!validateForm(_form)) {
        showSignInError(this, QStringLiteral("Please fix the errors in the form before continuing."), _submit);
        co_return;
    }
    // Checked after validateForm so field errors come first, and shown as an error rather than
    // attached to a field.
    if (_password->text() != _confirmPassword->text()) {
        showSignInError(this, QStringLiteral("Passwords do not match."), _submit);
        co_return;
    }
    QPointer<RegisterBusinessScreen> self(this);
    _setBusy(true);
    AuthNotifier *auth = _container.notifier(authProvider);
    // The call's texts are trimmed before sending; the task is created here and awaited inside the
    // try so errors thrown while it runs are caught there.
    QCoro::Task<> registering =
        auth->registerBusiness(_businessName->text().trimmed(), _ownerName->text().trimmed(), _email->text().trimmed(),
                               _mobile->text().trimmed(), _password->text().trimmed());
    try {
        co_await std::move(registering);
    } catch (...) {
        // The address is taken or could not be checked: nothing was created
        // and the form stays open with its texts.
        const QString reason = withoutExceptionPrefix(state::errorText(std::current_exception()));
        // The busy state is reset only on failure; on success the screen is popped instead.
        if (self) {
            showSignInError(this, reason, _submit);
            _setBusy(false);
        }
        co_return;
    }
    // Whatever came of it is in the sign-in state, which the root view and
    // the sign-in screen show.
    if (self) {
        if (Navigator *navigator = Navigator::of(this))
            navigator->popToHome();
    }
}

} // namespace qv::ui
