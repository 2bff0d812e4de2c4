/*
 * Builds two screens of the sign-in flow. SetupScreen shows a shop-profile form with a four-digit
 * pin over a painted gradient, and RegisterBusinessScreen shows a form that creates a backend
 * account. Both put a card in a centred scroll, check their form with validateForm, and ignore
 * presses while a request runs, using _saving or _busy. SetupScreen passes the trimmed fields and
 * its business id to the auth notifier's offline session. RegisterBusinessScreen checks that the
 * email is new, signs up, inserts the business row, signs in if needed, then loads the user
 * context. Each coroutine holds a QPointer to its screen and checks it after awaiting, because the
 * screen can be destroyed while a request is pending.
 */
#include "screens/setup_screen.h"

#include "core/backend/supabase_client.h"
#include "core/state/async_value.h"
#include "core/sync/supabase_service.h"
#include "providers/auth_provider.h"
#include "screens/signin_common.h"
#include "widgets/app_bar.h"
#include "widgets/app_colors.h"
#include "widgets/common_widgets.h"
#include "widgets/fonts.h"
#include "widgets/navigator.h"
#include "widgets/snack_bar.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv::ui {

namespace {

using json = nlohmann::ordered_json;

// Validator shared by the plain text fields. Only a truly empty string fails, because the text is
// not trimmed here, so a field holding only spaces passes this check.
std::optional<QString> required(const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral("Required");
    return std::nullopt;
}

// Builds an AppInput from its label, object name and keyboard kind. Callers add any obscuring and
// validators themselves.
AppInput *field(const QString &objectName, const QString &label, InputKind kind = InputKind::text)
{
    auto *input = new AppInput(label);
    input->setObjectName(objectName);
    input->setKeyboardType(kind);
    return input;
}

// Returns a centred, word-wrapping label whose colour comes from a style sheet. Callers may change
// the alignment afterwards, as the register heading does with left alignment.
QLabel *text(const QString &objectName, const QString &value, const QFont &font, const QString &color)
{
    auto *label = new QLabel(value);
    label->setObjectName(objectName);
    label->setFont(font);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color));
    return label;
}

// A scrolling page with `card` centred at most `maxWidth` wide.
QScrollArea *centredScroll(QWidget *card, int maxWidth)
{
    // The card expands in width up to maxWidth, so it fills a narrow window but stops growing on a
    // wide one. The trailing stretch keeps it at the top when it is shorter than the viewport.
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Clears the background of the scroll area and of its inner widget, so whatever the parent
    // paints shows through.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *viewport = new QWidget;
    auto *layout = new QVBoxLayout(viewport);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    card->setMaximumWidth(maxWidth);
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    layout->addWidget(card);
    layout->addStretch(1);
    scroll->setWidget(viewport);
    return scroll;
}

} // namespace

// ---- SetupScreen ----

SetupScreen::SetupScreen(state::ProviderContainer &container, QString businessId, QWidget *parent)
    : QWidget(parent)
    , _container(container)
    , _businessId(std::move(businessId))
{
    setObjectName(QStringLiteral("setupScreen"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // A transparent bar over the gradient, without a way back.
    auto *bar = new QLabel(QStringLiteral("Shop Setup"));
    bar->setObjectName(QStringLiteral("setupAppBar"));
    bar->setFont(Fonts::head(20, QFont::Bold));
    bar->setFixedHeight(56);
    bar->setContentsMargins(20, 0, 20, 0);
    bar->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    outer->addWidget(bar);

    auto *card = new GlassCard(0.16);
    card->setObjectName(QStringLiteral("setupCard"));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(28, 28, 28, 28);
    layout->setSpacing(14);
    auto *icon = new QLabel;
    icon->setAlignment(Qt::AlignHCenter);
    icon->setPixmap(materialIconPixmap(QStringLiteral("store"), Qt::white, 64));
    layout->addWidget(icon);
    layout->addWidget(text(QStringLiteral("setupTitle"), QStringLiteral("Welcome to Quorvane"), Fonts::head(26),
                           QStringLiteral("white")));
    layout->addWidget(text(QStringLiteral("setupSubtitle"), QStringLiteral("Let's set up your business profile to get started."),
                           Fonts::sub(15), QStringLiteral("rgba(255,255,255,0.85)")));

    _form = new QWidget;
    _form->setObjectName(QStringLiteral("setupForm"));
    auto *form = new QVBoxLayout(_form);
    form->setContentsMargins(0, 8, 0, 8);
    form->setSpacing(12);
    _shopNameCtrl = field(QStringLiteral("shopNameInput"), QStringLiteral("Shop Name *"));
    _ownerNameCtrl = field(QStringLiteral("ownerNameInput"), QStringLiteral("Owner Name *"));
    _contactCtrl = field(QStringLiteral("contactInput"), QStringLiteral("Contact Number *"), InputKind::phone);
    _addressCtrl = field(QStringLiteral("addressInput"), QStringLiteral("Address *"));
    _pinCtrl = field(QStringLiteral("pinInput"), QStringLiteral("Login Pin Code *"), InputKind::number);
    _pinCtrl->setObscureText(true);
    _confirmPinCtrl = field(QStringLiteral("confirmPinInput"), QStringLiteral("Confirm Pin Code *"), InputKind::number);
    _confirmPinCtrl->setObscureText(true);
    // The four text fields only need to be non-empty. The two pin fields get their own validators
    // below.
    for (AppInput *input : {_shopNameCtrl, _ownerNameCtrl, _contactCtrl, _addressCtrl})
        input->setValidator(required);
    // Accepts exactly four ASCII digits, with the pattern anchored at both ends. For example,
    // "1234" passes, while "123", "12345" and "12a4" fail. The expression is static, so it is
    // built only once.
    _pinCtrl->setValidator([](const QString &pin) -> std::optional<QString> {
        static const QRegularExpression fourDigits(QStringLiteral("^[0-9]{4}$"));
        if (!fourDigits.match(pin).hasMatch())
            return QStringLiteral("Pin must be 4 digits");
        return std::nullopt;
    });
    // Reads the pin field's text at the moment of validation. This lets the check follow any edits
    // to the pin made after the confirmation was typed.
    _confirmPinCtrl->setValidator([this](const QString &confirm) -> std::optional<QString> {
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
    // Each press goes to _saveAndContinue, which returns at once if a save is already running.
    _saveButton->setOnPressed([this] { _saveAndContinue(); });
    layout->addWidget(_saveButton);

    // The card is at most 500 pixels wide, and the scroll takes all the height below the bar.
    outer->addWidget(centredScroll(card, 500), 1);
}

// Paints the shared sign-in background over the whole widget. The transparent bar and scroll area
// depend on it to show anything behind them.
void SetupScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintSignInBackground(painter, rect());
}

void SetupScreen::_showError(const QString &message)
{
    showSignInError(this, message);
}

QCoro::Task<> SetupScreen::_saveAndContinue()
{
    // A second press during a save, or a form that fails validation, ends the coroutine before any
    // state changes.
    if (_saving || !validateForm(_form))
        co_return;
    // Every access to a member after the co_await goes through this pointer, because the screen
    // may be gone by then.
    QPointer<SetupScreen> self(this);
    _saving = true;
    _saveButton->setLoading(true);
    AuthNotifier *auth = _container.notifier(authProvider);
    try {
        // All values are trimmed before they are sent, including the pin, while _businessId is
        // passed as it was given to the constructor.
        co_await auth->startOfflineSession(_shopNameCtrl->text().trimmed(), _ownerNameCtrl->text().trimmed(),
                                           _contactCtrl->text().trimmed(), _addressCtrl->text().trimmed(),
                                           _pinCtrl->text().trimmed(), _businessId);
        if (self) {
            if (Navigator *navigator = Navigator::of(this))
                navigator->popToHome();
        }
    } catch (...) {
        // The error text is taken from the exception in any case, but it is shown only if the
        // screen still exists. The prefix tells the user that the save step failed.
        const QString reason = state::errorText(std::current_exception());
        if (self)
            _showError(QStringLiteral("Failed to save settings: ") + reason);
    }
    // Runs after both success and failure, so the button becomes usable again whenever the screen
    // survives.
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
    // A flat grey window colour, set through the palette with auto-fill. This differs from
    // SetupScreen, which paints a gradient instead.
    setObjectName(QStringLiteral("registerBusinessScreen"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(colors::grey100));
    setPalette(palette);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *bar = new AppBar(QStringLiteral("Create Business Account"));
    bar->setObjectName(QStringLiteral("registerAppBar"));
    // Unlike the setup screen, this bar has a back button.
    bar->setShowBack(true);
    outer->addWidget(bar);

    auto *card = new GlassCard(1.0);
    card->setObjectName(QStringLiteral("registerCard"));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(28, 28, 28, 28);
    layout->setSpacing(12);
    auto *heading = text(QStringLiteral("registerHeading"), QStringLiteral("Business Details"), Fonts::head(22),
                         QStringLiteral("#2C3E50"));
    heading->setAlignment(Qt::AlignLeft);
    auto *line = text(QStringLiteral("registerSubtitle"), QStringLiteral("Enter your business and owner information."),
                      Fonts::sub(14), QStringLiteral("#757575"));
    line->setAlignment(Qt::AlignLeft);
    layout->addWidget(heading);
    layout->addWidget(line);
    layout->addWidget(_buildBusinessInfoForm());
    _submit = new PrimaryButton(QStringLiteral("Create Account"));
    _submit->setObjectName(QStringLiteral("createAccountSubmit"));
    _submit->setIconName(QStringLiteral("person_add"));
    _submit->setOnPressed([this] { _createAccount(); });
    layout->addWidget(_submit);

    // The form card may grow up to 700 pixels wide, wider than the setup card.
    outer->addWidget(centredScroll(card, 700), 1);
}

// Stores the form in _form so that _createAccount can validate it. The mobile field has no
// validator and may be left empty. The confirm-password field only has to be non-empty here; its
// match with the password is checked in _createAccount.
QWidget *RegisterBusinessScreen::_buildBusinessInfoForm()
{
    _form = new QWidget;
    _form->setObjectName(QStringLiteral("registerForm"));
    auto *form = new QVBoxLayout(_form);
    form->setContentsMargins(0, 8, 0, 8);
    form->setSpacing(12);
    _businessName = field(QStringLiteral("businessNameInput"), QStringLiteral("Business Name"));
    _ownerName = field(QStringLiteral("ownerNameInput"), QStringLiteral("Owner Name"));
    _email = field(QStringLiteral("emailInput"), QStringLiteral("Email Address"), InputKind::email);
    _mobile = field(QStringLiteral("mobileInput"), QStringLiteral("Mobile Number"), InputKind::phone);
    _password = field(QStringLiteral("passwordInput"), QStringLiteral("Password"), InputKind::password);
    _password->setObscureText(true);
    _confirmPassword = field(QStringLiteral("confirmPasswordInput"), QStringLiteral("Confirm Password"), InputKind::password);
    _confirmPassword->setObscureText(true);
    _businessName->setValidator(required);
    _ownerName->setValidator(required);
    _email->setValidator([](const QString &value) -> std::optional<QString> {
        // Only requires an '@' somewhere in the text, so "a@" passes. Any stricter check of the
        // address is left to the backend.
        if (!value.contains(QLatin1Char('@')))
            return QStringLiteral("Enter a valid email");
        return std::nullopt;
    });
    _password->setValidator([](const QString &value) -> std::optional<QString> {
        // The length is counted in UTF-16 code units on the text as typed, so "abcde" fails and
        // "abcdef" passes.
        if (value.size() < 6)
            return QStringLiteral("Min 6 characters");
        return std::nullopt;
    });
    _confirmPassword->setValidator(required);
    for (AppInput *input : {_businessName, _ownerName, _email, _mobile, _password, _confirmPassword})
        form->addWidget(input);
    return _form;
}

void RegisterBusinessScreen::setBusy(bool busy)
{
    // Sets the guard flag and the button's loading state together, so they never disagree while a
    // request runs.
    _busy = busy;
    _submit->setLoading(busy);
}

namespace {

// The e-mail lookups before sign-up, outside the coroutine (braced lists).
backend::TableQuery byEmail(backend::SupabaseClient &client, const QString &table, const QString &email)
{
    // Selects only the id column of rows whose email equals the given address. The caller then
    // awaits maybeSingle, which yields an empty optional when no row matches.
    backend::TableQuery query = client.from(table);
    query.select(QStringLiteral("id")).eq(QStringLiteral("email"), email);
    return query;
}

json businessRow(const QString &id, const QString &name, const QString &owner, const QString &email,
                 const QString &mobile)
{
    // The keys are the column names of the businesses table. The id is the new auth user's id,
    // which links the row to the account.
    return json{{"id", id.toStdString()},
                {"name", name.toStdString()},
                {"owner_name", owner.toStdString()},
                {"email", email.toStdString()},
                {"mobile", mobile.toStdString()}};
}

} // namespace

QCoro::Task<> RegisterBusinessScreen::_createAccount()
{
    // Presses are ignored while an earlier attempt is still running.
    if (_busy)
        co_return;
    if (!validateForm(_form)) {
        showSignInError(this, QStringLiteral("Please fix the errors in the form before continuing."));
        co_return;
    }
    // The two passwords are compared exactly as typed, and only afterwards is the password trimmed
    // for sending.
    if (_password->text() != _confirmPassword->text()) {
        showSignInError(this, QStringLiteral("Passwords do not match."));
        co_return;
    }
    QPointer<RegisterBusinessScreen> self(this);
    setBusy(true);
    const QString name = _businessName->text().trimmed();
    const QString owner = _ownerName->text().trimmed();
    const QString email = _email->text().trimmed();
    const QString mobile = _mobile->text().trimmed();
    const QString password = _password->text().trimmed();
    // The client and the auth notifier are both fetched before the first await.
    backend::SupabaseClient &client = _container.read(supabaseServiceProvider)->client();
    AuthNotifier *auth = _container.notifier(authProvider);

    // The address must be new to the backend.
    try {
        // Profiles are checked before businesses. A match in either table throws before any
        // account is created, and the catch below shows that message.
        const backend::TableQuery profiles = byEmail(client, QStringLiteral("profiles"), email);
        const std::optional<json> profile = co_await profiles.maybeSingle();
        if (profile)
            throw SignInError(QStringLiteral("This email is already registered. Please log in or use a different email."));
        const backend::TableQuery businesses = byEmail(client, QStringLiteral("businesses"), email);
        const std::optional<json> business = co_await businesses.maybeSingle();
        if (business)
            throw SignInError(
                QStringLiteral("This email is already registered to a business. Please log in or use a different email."));
    } catch (...) {
        // Passes the text through withoutExceptionPrefix before showing it. _busy is reset only
        // here and only while the screen still exists, so a corrected email can be retried.
        const QString reason = withoutExceptionPrefix(state::errorText(std::current_exception()));
        if (self) {
            showSignInError(this, reason);
            setBusy(false);
        }
        co_return;
    }
    // If the screen was destroyed during the lookups, no account is created.
    if (!self)
        co_return;

    // While the account is made, the sign-in state counts it as a step of
    // its own, so the sign-in that the sign-up announces is not resolved
    // before the business row exists.
    auth->beginStep();
    // Each exit from here must close the step begun above. The catch and the no-account branch
    // call endStep themselves. When an account exists, the code calls loadUserContextManually
    // instead of endStep.
    std::optional<backend::User> account;
    try {
        const json metadata = json::object();
        const backend::AuthResponse created = co_await client.auth().signUp(email, password, metadata);
        // A sign-up response that carries no user is treated as a failure and goes to the catch.
        if (!created.user)
            throw SignInError(QStringLiteral("Failed to create authentication account."));
        const json row = businessRow(created.user->id, name, owner, email, mobile);
        backend::TableQuery insert = client.from(QStringLiteral("businesses"));
        insert.insert(row);
        // The insert result is not used. Any error thrown by execute goes to the catch like any
        // other failure.
        const json inserted = co_await insert.execute();
        Q_UNUSED(inserted);
        // When sign-up opened no session, the code signs in explicitly with the same email and
        // password. This way currentUser can return the new account.
        if (!client.auth().currentSession()) {
            const backend::AuthResponse signedIn = co_await client.auth().signInWithPassword(email, password);
            Q_UNUSED(signedIn);
        }
        account = client.auth().currentUser();
    } catch (...) {
        const QString reason = state::errorText(std::current_exception());
        // The step is ended before the check on self, because the step count belongs to the
        // notifier rather than to this screen.
        auth->endStep();
        if (self) {
            showSignInError(this, QStringLiteral("Account creation failed: ") + reason);
            // A failure in this stage also leaves the screen by going back to home, after the
            // error is shown.
            if (Navigator *navigator = Navigator::of(this))
                navigator->popToHome();
        }
        co_return;
    }
    if (account) {
        // The result is ignored. The screen goes back to home whether or not the user context is
        // ready.
        const bool ready = co_await auth->loadUserContextManually(*account);
        Q_UNUSED(ready);
    } else {
        auth->endStep();
    }
    if (self) {
        if (Navigator *navigator = Navigator::of(this))
            navigator->popToHome();
    }
}

} // namespace qv::ui
