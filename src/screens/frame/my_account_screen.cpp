/*
 * Shows the signed-in user's profile card and a form to change their own password (cloud session)
 * or 4-digit PIN (offline session). A listener on authProvider calls rebuild, which switches
 * between the "Not logged in" page and the account page and refreshes the profile labels. Only
 * when the session kind changes does it recreate the three input fields and retitle the form.
 * placeCards puts the two cards side by side or stacked, depending on the window width, and runs
 * from the constructor and on every resize. submit validates the typed text, then starts the
 * runChange coroutine, which awaits the auth notifier and reports the outcome in a snack bar.
 */
#include "screens/frame/my_account_screen.h"

#include "widgets/style/frame_style.h"
#include "widgets/style/theme.h"
#include "providers/auth_provider.h"
#include "widgets/content_button.h"
#include "screens/frame/nav_entries.h"
#include "widgets/app_bar.h"
#include "widgets/common_widgets.h"
#include "widgets/fonts.h"
#include "widgets/page_scroll.h"
#include "widgets/snack_bar.h"
#include "widgets/style/scales.h"
#include "widgets/text_roles.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace qv::ui {

// The checks run in a fixed order and the first failure wins. For example, offline with current
// "1234", next "12" and confirmation "12" passes the first two checks and fails on length.
std::optional<QString> accountChangeProblem(bool offline, const QString &current, const QString &next,
                                            const QString &confirmation)
{
    // A mismatch is reported before anything else, even when the lengths are also wrong.
    if (next != confirmation)
        return offline ? QStringLiteral("New PINs do not match") : QStringLiteral("New Passwords do not match");
    // The comparison is exact. Three empty fields pass the first check (empty equals empty) and
    // stop here with the "cannot be the same" message.
    if (current == next)
        return offline ? QStringLiteral("New PIN cannot be the same as the old PIN")
                       : QStringLiteral("New Password cannot be the same as the old Password");
    if (offline) {
        // size() counts characters, not digits. The digits-only rule comes from the input filters
        // that rebuild puts on the offline fields.
        if (current.size() != 4 || next.size() != 4 || confirmation.size() != 4)
            return QStringLiteral("All PINs must be exactly 4 digits");
    } else if (next.size() < 6) {
        return QStringLiteral("Password must be at least 6 characters");
    }
    return std::nullopt;
}

// remove() deletes every occurrence anywhere in the text, not only a leading one. For example,
// "Exception: Wrong PIN" becomes "Wrong PIN".
QString accountFailureText(const QString &text)
{
    QString cleaned = text;
    cleaned.remove(QStringLiteral("Exception: "));
    cleaned.remove(QStringLiteral("UnimplementedError: "));
    return cleaned;
}

namespace {

// Offline sessions show the local email, or "Offline User" when it is empty. Cloud sessions show
// the current user's email, or "No Email" when there is no user or the email is empty.
QString displayTextOf(const AuthState &auth)
{
    if (auth.isOfflineSession)
        return auth.localUserEmail.isEmpty() ? QStringLiteral("Offline User") : auth.localUserEmail;
    const QString email = auth.currentUser ? auth.currentUser->email : QString();
    return email.isEmpty() ? QStringLiteral("No Email") : email;
}

} // namespace

MyAccountScreen::MyAccountScreen(state::ProviderContainer &container, bool asPage, QWidget *parent)
    : QWidget(parent)
    , _container(container)
{
    setObjectName(QStringLiteral("myAccountScreen"));
    useScreenStyle(this, ScreenStyle::frameScreens);
    setAutoFillBackground(true);
    // The stacked layout holds the not-logged-in page and the account page. rebuild chooses which
    // one is visible.
    _pages = new QStackedLayout(this);

    _notLoggedIn = new QWidget(this);
    auto *notLayout = new QVBoxLayout(_notLoggedIn);
    auto *notLabel = new QLabel(QStringLiteral("Not logged in"), _notLoggedIn);
    notLabel->setObjectName(QStringLiteral("notLoggedIn"));
    notLabel->setAlignment(Qt::AlignCenter);
    notLabel->setFont(Fonts::sub(fontSize::subtitle));
    notLayout->addWidget(notLabel);
    _pages->addWidget(_notLoggedIn);

    _accountPage = new QWidget(this);
    QVBoxLayout *pageLayout = barredPage(_accountPage, QStringLiteral("My Account"), asPage).column;
    auto *content = new QWidget;
    _cards = new QGridLayout(content);
    _cards->setContentsMargins(0, 0, 0, 0);
    _cards->setSpacing(space::xlarge);
    // The card grid lives in content, which goes into a centred page scroll that takes all the
    // page column's stretch.
    pageLayout->addWidget(centredPageScroll(content, 1000, space::xlarge), 1);
    _pages->addWidget(_accountPage);

    // Profile card.
    auto *profile = new QFrame(content);
    profile->setObjectName(QStringLiteral("profileCard"));
    auto *profileLayout = new QVBoxLayout(profile);
    profileLayout->setContentsMargins(space::xlarge, space::huge, space::xlarge, space::huge);
    profileLayout->setSpacing(space::small);
    _avatar = new QLabel(profile);
    _avatar->setObjectName(QStringLiteral("profileAvatar"));
    _avatar->setFixedSize(80, 80);
    _avatar->setAlignment(Qt::AlignCenter);
    _avatar->setFont(Fonts::head(fontSize::displayLarge, QFont::Bold));
    profileLayout->addWidget(_avatar, 0, Qt::AlignHCenter);
    profileLayout->addSpacing(space::small);
    _displayName = new QLabel(profile);
    _displayName->setObjectName(QStringLiteral("profileName"));
    _displayName->setAlignment(Qt::AlignCenter);
    _displayName->setWordWrap(true);
    _displayName->setFont(Fonts::head(fontSize::headingLarge, QFont::Bold));
    profileLayout->addWidget(_displayName);
    _handle = new QLabel(profile);
    _handle->setObjectName(QStringLiteral("profileHandle"));
    _handle->setAlignment(Qt::AlignCenter);
    _handle->setWordWrap(true);
    _handle->setFont(textFont(TextRole::body));
    profileLayout->addWidget(_handle);
    profileLayout->addSpacing(space::small);
    _roleTag = new QLabel(profile);
    _roleTag->setObjectName(QStringLiteral("roleTag"));
    _roleTag->setFont(textFont(TextRole::caption));
    profileLayout->addWidget(_roleTag, 0, Qt::AlignHCenter);
    profileLayout->addStretch(1);
    // Neither card is added to the grid here. placeCards adds them, and re-adds them in a new
    // arrangement when the width crosses the threshold.
    _profileCard = profile;

    // Change card.
    auto *change = new QFrame(content);
    change->setObjectName(QStringLiteral("changeCard"));
    change->setProperty("frameCard", true);
    auto *changeLayout = new QVBoxLayout(change);
    changeLayout->setContentsMargins(space::xlarge, space::xlarge, space::xlarge, space::xlarge);
    changeLayout->setSpacing(space::medium);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(space::medium);
    _changeIcon = new QLabel(change);
    titleRow->addWidget(_changeIcon);
    _changeTitle = new QLabel(change);
    _changeTitle->setObjectName(QStringLiteral("changeTitle"));
    _changeTitle->setFont(textFont(TextRole::title));
    titleRow->addWidget(_changeTitle, 1);
    changeLayout->addLayout(titleRow);
    _hint = new QLabel(change);
    _hint->setObjectName(QStringLiteral("changeHint"));
    _hint->setProperty("hintText", true);
    _hint->setWordWrap(true);
    _hint->setFont(Fonts::sub(fontSize::caption));
    changeLayout->addWidget(_hint);
    changeLayout->addSpacing(space::tiny);
    // The fields container keeps its own layout so that rebuild can take out the old inputs and
    // add new ones without touching the hint or the button.
    _fields = new QWidget(change);
    _fieldsLayout = new QVBoxLayout(_fields);
    _fieldsLayout->setContentsMargins(0, 0, 0, 0);
    _fieldsLayout->setSpacing(space::medium);
    changeLayout->addWidget(_fields);
    changeLayout->addSpacing(space::tiny);
    _button = new PrimaryButton(QString(), change);
    _button->setObjectName(QStringLiteral("submitButton"));
    _button->setOnPressed([this] { submit(); });
    changeLayout->addWidget(_button);
    changeLayout->addStretch(1);
    _changeCard = change;

    // The listener ignores the state it is given. rebuild reads authProvider itself, so the
    // initial call below and later updates share one path.
    _subscriptions.push_back(_container.listen(authProvider, [this](const AuthState &) { rebuild(); }));
    // _formOffline starts empty, so this first call always builds the three fields and the form
    // texts.
    rebuild();
    placeCards();
}

MyAccountScreen::~MyAccountScreen()
{
    // The subscriptions are dropped in the body. This runs before QWidget's destructor deletes the
    // child labels and fields that the listener's rebuild uses.
    _subscriptions.clear();
}

void MyAccountScreen::rebuild()
{
    const AuthState auth = _container.read(authProvider);
    // With neither a user nor an offline session, only the page switches. The labels and the form
    // keep whatever they showed before.
    if (!auth.currentUser && !auth.isOfflineSession) {
        _pages->setCurrentWidget(_notLoggedIn);
        return;
    }
    _pages->setCurrentWidget(_accountPage);

    const QString display = displayTextOf(auth);
    _avatar->setText(display.isEmpty() ? QStringLiteral("?") : display.left(1).toUpper());
    _displayName->setText(display);
    const qsizetype at = display.indexOf(QLatin1Char('@'));
    _handle->setText(QLatin1Char('@') + (at >= 0 ? display.left(at) : display));
    // Empty role text is shown as staff (see roleOf).
    _roleTag->setText(enumLabel(roleOf(auth.role)));

    const bool offline = auth.isOfflineSession;
    // After the first call, the form is rebuilt only when the session switches between offline and
    // cloud. Other auth updates leave the typed text in place.
    if (_formOffline == offline)
        return;
    _formOffline = offline;
    const QColor brand = QColor::fromRgba(colors::seed);
    setIcon(_changeIcon, offline ? QStringLiteral("lock") : QStringLiteral("password"), brand, iconSize::large);
    _changeTitle->setText(offline ? QStringLiteral("Change PIN") : QStringLiteral("Change Password"));
    _hint->setText(offline ? QStringLiteral("PIN must be exactly 4 numeric digits.")
                           : QStringLiteral("Password must be at least 6 characters."));
    const QStringList labels = offline ? QStringList{QStringLiteral("Current PIN"), QStringLiteral("New PIN"),
                                                     QStringLiteral("Confirm New PIN")}
                                       : QStringList{QStringLiteral("Current Password"), QStringLiteral("New Password"),
                                                     QStringLiteral("Confirm New Password")};
    // The fields are made anew for the other form (their labels are fixed).
    for (AppInput *field : {_current, _new, _confirm}) {
        if (field) {
            _fieldsLayout->removeWidget(field);
            field->hide();
            field->deleteLater();
        }
    }
    const char *names[] = {"currentField", "newField", "confirmField"};
    AppInput *made[3];
    for (int i = 0; i < 3; ++i) {
        auto *field = new AppInput(labels[i], _fields);
        field->setObjectName(QLatin1String(names[i]));
        field->setMaxLines(1);
        // Offline inputs accept digits only, at most 4. Cloud inputs use the password keyboard.
        // Both kinds hide their text.
        if (offline) {
            field->setKeyboardType(InputKind::number);
            field->setInputFilters({InputFilters::digitsOnly(), InputFilters::maxLength(4)});
        } else {
            field->setKeyboardType(InputKind::password);
        }
        field->setObscureText(true);
        _fieldsLayout->addWidget(field);
        made[i] = field;
    }
    // The member pointers change only after all three inputs exist, so the field accessors never
    // return a mix of old and new inputs.
    _current = made[0];
    _new = made[1];
    _confirm = made[2];
    _button->setText(offline ? QStringLiteral("Update PIN") : QStringLiteral("Update Password"));
    _button->setIconName(offline ? QStringLiteral("update") : QStringLiteral("lock_open"));
}

// Two columns are used from twoColumnsFrom (900) pixels of window width. For example, at 1200 the
// cards sit in columns 0 and 1 with stretch 2:3; at 800 they are stacked in rows 0 and 1.
void MyAccountScreen::placeCards()
{
    // The width is taken from the top-level window, not from this screen.
    const bool two = window()->width() >= twoColumnsFrom;
    // On the first call the grid holds no widgets, so count() is 0 and the cards are always
    // placed.
    if (two == _twoColumns && _cards->count() == 2)
        return;
    _twoColumns = two;
    _cards->removeWidget(_profileCard);
    _cards->removeWidget(_changeCard);
    // Stretches from the previous arrangement are reset. Otherwise column 1 would keep its stretch
    // of 3 after switching to a single column.
    for (int i = 0; i < 2; ++i) {
        _cards->setColumnStretch(i, 0);
        _cards->setRowStretch(i, 0);
    }
    if (two) {
        _cards->addWidget(_profileCard, 0, 0, Qt::AlignTop);
        _cards->addWidget(_changeCard, 0, 1, Qt::AlignTop);
        _cards->setColumnStretch(0, 2);
        _cards->setColumnStretch(1, 3);
    } else {
        _cards->addWidget(_profileCard, 0, 0);
        _cards->addWidget(_changeCard, 1, 0);
        _cards->setColumnStretch(0, 1);
    }
    // Empty row 2 soaks up spare height, which keeps the cards at the top.
    _cards->setRowStretch(2, 1);
}

void MyAccountScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeCards();
}

void MyAccountScreen::submit()
{
    // While a change is running, further presses do nothing.
    if (_submitting)
        return;
    // The session kind is read afresh from authProvider, not taken from the form's _formOffline.
    const bool offline = _container.read(authProvider).isOfflineSession;
    const QString current = _current->text();
    const QString next = _new->text();
    const QString confirmation = _confirm->text();
    // On a failed check only an error snack bar appears, and the fields keep their text.
    if (const std::optional<QString> problem = accountChangeProblem(offline, current, next, confirmation)) {
        SnackBar::showError(this, *problem);
        return;
    }
    // The busy flag and the button spinner are set before the coroutine starts. runChange clears
    // both when it finishes, unless the screen is gone.
    _submitting = true;
    _button->setLoading(true);
    // Checks run on the raw text, while the change receives trimmed text. The returned task is not
    // kept, so the coroutine carries on by itself after its first suspension.
    runChange(offline, current.trimmed(), next.trimmed());
}

QCoro::Task<> MyAccountScreen::runChange(bool offline, QString current, QString next)
{
    // self becomes null if the screen is destroyed while the change is being awaited.
    QPointer<MyAccountScreen> self(this);
    // The sign-in state shows its spinner while the change runs, which may
    // rebuild the frame around this screen; the outcome is then told in the
    // window instead.
    QPointer<QWidget> window(this->window());
    AuthNotifier *auth = _container.notifier(authProvider);
    QString failure;
    bool ok = false;
    try {
        if (offline) {
            auto change = auth->changePin(current, next);
            // Each change task is stored in a local and then awaited by moving it.
            co_await std::move(change);
        } else {
            auto change = auth->changePassword(current, next);
            co_await std::move(change);
        }
        ok = true;
    } catch (const std::exception &e) {
        failure = accountFailureText(QString::fromUtf8(e.what()));
    } catch (...) {
        failure = QStringLiteral("Something went wrong.");
    }
    // The snack bar goes on the screen if it still exists, otherwise on the window captured before
    // the await. If both are gone, no message is shown.
    QWidget *context = self ? static_cast<QWidget *>(self.data()) : window.data();
    if (context) {
        if (ok)
            SnackBar::showSuccess(context, offline ? QStringLiteral("PIN changed successfully")
                                                   : QStringLiteral("Password changed successfully"));
        else
            SnackBar::showError(context, failure);
    }
    // Once the screen is gone, nothing else may touch its members.
    if (!self)
        co_return;
    // Only on success are the fields emptied and focus dropped. After a failure the typed text
    // stays so it can be corrected.
    if (ok) {
        for (AppInput *field : {_current, _new, _confirm})
            field->setText(QString());
        if (QWidget *focused = focusWidget())
            focused->clearFocus();
    }
    // The busy flag and the spinner are reset after both outcomes, so the button works again.
    _submitting = false;
    _button->setLoading(false);
}

} // namespace qv::ui
