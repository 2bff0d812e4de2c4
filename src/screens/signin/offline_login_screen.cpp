/*
 * Runs the PIN sign-in for offline profiles: a card of profile tiles, then a four-digit pad for
 * the chosen one. Each change of _selected, _pin, _verifying or the loaded list throws the body
 * away and builds it again through _rebuild. The profile list is read once, when the subscription
 * first sees the provider settled. A fourth digit starts _verifyPin, which records the profile in
 * lastPinProfileProvider before awaiting loginOffline, so a screen built later can select it again
 * and report the failure. The cloud switch asks for the owner's PIN in a modal warning before
 * calling switchToCloudLogin.
 */
#include "screens/signin/offline_login_screen.h"

#include "providers/auth_provider.h"
#include "providers/profiles_provider.h"
#include "screens/signin/signin_common.h"
#include "widgets/style/palette.h"
#include "widgets/fonts.h"
#include "widgets/dialog_card.h"
#include "widgets/flow_layout.h"
#include "widgets/modal_overlay.h"
#include "widgets/snack_bar.h"
#include "widgets/spinner.h"
#include "widgets/style/scales.h"
#include "widgets/plain_tool_tip.h"
#include "widgets/text_roles.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace qv::ui {

namespace {

// The room below the spinner while a PIN is checked.
constexpr int kSpinnerRoom = 200;

// Shared by _loadUsers, which reports a failure that happened before this screen existed, and
// _verifyPin, which reports one while the screen still lives, so both paths show the same words.
const QString kInvalidPin = QStringLiteral("Invalid PIN. Please try again.");

// Used for the avatar badges: an empty name gives "?", otherwise the first character upper-cased,
// so "shop" gives "S".
QString initialOf(const QString &name)
{
    return name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper();
}

// The round badge with a user's initial.
class ProfileAvatar : public QLabel {
public:
    // The object name and the "large" property are hooks for the style sheet; the font asks for
    // size * 0.4, e.g. 84 * 0.4 = 33.6 for the pad's badge and 56 * 0.4 = 22.4 on a tile.
    ProfileAvatar(const QString &name, int size, bool large)
        : QLabel(initialOf(name))
    {
        setObjectName(QStringLiteral("profileAvatar"));
        setProperty("large", large);
        setFixedSize(size, size);
        setAlignment(Qt::AlignCenter);
        setFont(Fonts::head(size * 0.4));
    }
};

// A text beside a check box that wraps and, like the box's own text,
// toggles the box when clicked.
class CheckSentence : public QLabel {
public:
    CheckSentence(const QString &text, QCheckBox *box)
        : QLabel(text)
        , _box(box)
    {
        setWordWrap(true);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // The base handler runs first, then the box is toggled through QCheckBox::toggle, so it emits
    // toggled exactly as a click on the box would and the dialog's Proceed button follows it.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        QLabel::mouseReleaseEvent(event);
        if (_box)
            _box->toggle();
    }

private:
    // Held as a QPointer so a box destroyed before this label is skipped instead of used.
    QPointer<QCheckBox> _box;
};

// A round key of the PIN pad.
class PinKey : public QAbstractButton {
public:
    // Keys take no focus, so pressing them never moves keyboard focus; the fixed 68-by-68 size
    // makes the painted ellipse a circle.
    PinKey(const QString &text, QColor color)
        : _color(color)
    {
        setText(text);
        setFixedSize(68, 68);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setFont(Fonts::head(fontSize::headline, QFont::Medium));
    }

protected:
    // A circle inset by one pixel so the antialiased edge stays inside the widget, grey300 while
    // pressed and grey100 otherwise, with the label drawn in the colour given at construction (red
    // accent for delete, on-surface for digits).
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(isDown() ? QColor::fromRgba(colors::grey300) : QColor::fromRgba(colors::grey100));
        painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        painter.setPen(_color);
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    QColor _color;
};

// A tappable profile card: a white rounded box around its content.
class ProfileCard : public QAbstractButton {
protected:
    // The half-pixel inset puts the 1-pixel border on pixel centres inside the rect; the border
    // turns primary under the mouse, which repaints on hover only because _buildUserCard sets
    // Qt::WA_Hover.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius::card, radius::card);
        painter.fillPath(path, isDown() ? QColor::fromRgba(colors::grey100) : QColor(Qt::white));
        painter.strokePath(path, QPen(underMouse() ? QColor::fromRgba(colors::primary) : QColor::fromRgba(colors::grey200), 1));
    }
};

} // namespace

// The page sits inside signInScroll and gets its first body from _rebuild before the subscription
// exists; since _loaded is still false that body is an empty widget.
OfflineLoginScreen::OfflineLoginScreen(state::ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , _container(container)
{
    setObjectName(QStringLiteral("offlineLoginScreen"));
    setProperty("signInSurface", QStringLiteral("light"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *page = new QWidget;
    _layout = new QVBoxLayout(page);
    _layout->setContentsMargins(space::regular, space::xlarge, space::regular, space::xlarge);
    outer->addWidget(signInScroll(page));
    _rebuild();
    // The profiles are read once, when the holder first has them; the
    // subscription keeps the holder (and the owner it knows) at hand.
    _profilesWatch = _container.listen(
        offlineProfilesProvider,
        [this](const state::AsyncValue<OfflineProfiles> &profiles) {
            // The _loaded flag makes the read happen once: provider updates after the first
            // settled value do not change the list shown.
            if (!_loaded && !profiles.isLoading())
                _loadUsers();
        },
        true);
}

OfflineLoginScreen::~OfflineLoginScreen() = default;

// Flat grey50 fill behind the scroll area.
void OfflineLoginScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(colors::grey50));
}

// Fills _users from the provider, treating an error or a missing value as an empty list, which
// leads to the "No offline users found." box.
void OfflineLoginScreen::_loadUsers()
{
    const state::AsyncValue<OfflineProfiles> loaded = _container.read(offlineProfilesProvider);
    _users = loaded.hasValue() && !loaded.hasError() ? loaded.value().profiles : std::vector<db::User>{};
    _loaded = true;
    std::optional<db::User> preselect;
    // With exactly one profile the pad opens straight away instead of a chooser with a single
    // tile.
    if (_users.size() == 1)
        preselect = _users.front();
    // A check that failed while the spinner stood in for this screen.
    const AuthState now = _container.read(authProvider);
    // Counts as a failed check only when authProvider has stopped loading and carries an error
    // text.
    const bool failedCheck = !now.error.isEmpty() && !now.isLoading;
    if (failedCheck) {
        // Replaces the single-profile choice with the profile last sent to loginOffline; if that
        // id is not in the list, the earlier choice (one profile or none) stays.
        const QString lastChecked = _container.read(lastPinProfileProvider);
        for (const db::User &user : _users)
            if (user.id == lastChecked)
                preselect = user;
    }
    _selected = preselect;
    _pin.clear();
    _rebuild();
    // The rebuild comes first so the error is shown over the new body, and clearError removes the
    // error from authProvider so a screen built later from the same state does not report it
    // again.
    if (failedCheck) {
        SnackBar::showError(this, kInvalidPin, true);
        _container.notifier(authProvider)->clearError();
    }
}

// Every change of profile, including going back with std::nullopt, drops the typed digits;
// _rebuild then picks the pad when _selected is set and the chooser when not.
void OfflineLoginScreen::_select(const std::optional<db::User> &user)
{
    _selected = user;
    _pin.clear();
    _rebuild();
}

// Ignored while a check runs, with no profile, or once four digits are typed.
void OfflineLoginScreen::_onKeyPressed(int digit)
{
    if (_verifying || !_selected || _pin.size() >= 4)
        return;
    _pin.append(QString::number(digit));
    // The rebuild first shows the fourth filled dot; _verifyPin then rebuilds again with the
    // spinner in place of the keys.
    _rebuild();
    if (_pin.size() == 4)
        _verifyPin();
}

// Ignored while a check runs or when nothing is typed; otherwise drops the last digit.
void OfflineLoginScreen::_onDeletePressed()
{
    if (_verifying || _pin.isEmpty())
        return;
    _pin.chop(1);
    _rebuild();
}

QCoro::Task<> OfflineLoginScreen::_verifyPin()
{
    if (!_selected)
        co_return;
    // The screen can be destroyed while loginOffline is awaited, so every use of it after the
    // await goes through this pointer.
    QPointer<OfflineLoginScreen> self(this);
    _verifying = true;
    _rebuild();
    // Id and PIN are copied before the await because _selected and _pin can change or vanish
    // meanwhile.
    const QString userId = _selected->id;
    const QString pin = _pin;
    // Set before the login so a screen built while or after it runs can find the profile in
    // _loadUsers.
    _container.notifier(lastPinProfileProvider)->setState(userId);
    AuthNotifier *auth = _container.notifier(authProvider);
    bool ok = false;
    try {
        ok = co_await auth->loginOffline(userId, pin);
    } catch (...) {
        // Any exception is treated like a wrong PIN.
        ok = false;
    }
    // If the screen is gone, the error stays in authProvider for the next screen's _loadUsers; on
    // success the screen keeps its spinner and nothing is reset.
    if (!self || ok)
        co_return;
    _pin.clear();
    _verifying = false;
    _rebuild();
    SnackBar::showError(this, kInvalidPin, true);
    // Cleared after being shown here so a screen built later does not show it a second time.
    auth->clearError();
}

// Without a business id the switch happens at once; with one, the owner comes from the provider's
// value when settled, otherwise from awaiting its future, and a failed load ends the attempt
// silently.
QCoro::Task<> OfflineLoginScreen::_confirmSwitchToCloud()
{
    QPointer<OfflineLoginScreen> self(this);
    const QString businessId = _container.read(authProvider).businessId;
    if (!businessId.isEmpty()) {
        std::optional<db::User> owner;
        const state::AsyncValue<OfflineProfiles> known = _container.read(offlineProfilesProvider);
        if (known.hasValue() && !known.isLoading()) {
            owner = known.value().owner;
        } else {
            try {
                const OfflineProfiles profiles = co_await _container.future(offlineProfilesProvider);
                owner = profiles.owner;
            } catch (...) {
                co_return;
            }
            // Checked after each await because the screen may have been deleted while suspended.
            if (!self)
                co_return;
        }
        // No owner, or an owner without a PIN, skips the dialog and falls through to the switch.
        if (owner && owner->pinCode && !owner->pinCode->isEmpty()) {
            const std::optional<QString> typed = co_await _showSwitchWarningDialog(this, owner->fullName);
            // Cancel, an empty PIN or a destroyed screen ends the attempt without switching.
            if (!self || !typed || typed->isEmpty())
                co_return;
            bool matches = false;
            try {
                auto check = _container.notifier(authProvider)->verifyOwnerPin(*typed);
                matches = co_await std::move(check);
            } catch (const std::exception &) {
                matches = false;
            }
            if (!self)
                co_return;
            // A wrong owner PIN stops the switch and leaves the screen as it was, only showing the
            // error.
            if (!matches) {
                SnackBar::showError(this, QStringLiteral("Invalid Owner PIN. Switch denied."), false);
                co_return;
            }
        }
    }
    _container.notifier(authProvider)->switchToCloudLogin();
}

// Static, so it can be awaited without a screen instance; the card opens over context and exec()
// yields the overlay's result.
QCoro::Task<std::optional<QString>> OfflineLoginScreen::_showSwitchWarningDialog(QWidget *context, QString ownerName)
{
    DialogLook look;
    look.maximumWidth = 460;
    look.margins = {space::xlarge, space::largePlus, space::xlarge, space::regular};
    look.standardStyle = false;
    auto *card = new DialogCard(QStringLiteral("switchWarningDialog"), look);
    // Light in both themes, like the sign-in pages.
    card->setFill(Qt::white);
    card->setProperty("signInSurface", QStringLiteral("light"));
    QVBoxLayout *layout = card->column();

    auto *titleRow = new QHBoxLayout;
    auto *icon = new QLabel;
    icon->setPixmap(materialIconPixmap(QStringLiteral("warning"), QColor::fromRgba(colors::orange), iconSize::large));
    QLabel *title = textLabel(QStringLiteral("Warning: Data Loss Risk"), TextRole::title);
    title->setObjectName(QStringLiteral("switchWarningTitle"));
    title->setWordWrap(true);
    title->setFont(Fonts::head(fontSize::titleLarge));
    titleRow->addWidget(icon, 0, Qt::AlignTop);
    titleRow->addWidget(title, 1);
    layout->addLayout(titleRow);

    QLabel *intro = textLabel(QStringLiteral("You are about to switch to the Cloud Login screen."), TextRole::body);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto *risk = new QLabel(QStringLiteral("Risk: If you do not have a cloud account synced, your local offline data "
                                           "might be lost or reset if the app is reinstalled or cache is cleared."));
    risk->setObjectName(QStringLiteral("switchRiskText"));
    risk->setWordWrap(true);
    risk->setFont(Fonts::sub(fontSize::caption));
    layout->addWidget(risk);
    // The box and its sentence, which wraps and toggles the box too.
    auto *checkRow = new QHBoxLayout;
    checkRow->setSpacing(space::compact);
    auto *check = new QCheckBox;
    check->setObjectName(QStringLiteral("switchRiskCheck"));
    auto *sentence = new CheckSentence(
        QStringLiteral("I understand the risks and confirm that I have synced my data to the cloud."), check);
    sentence->setObjectName(QStringLiteral("switchRiskSentence"));
    sentence->setFont(Fonts::sub(fontSize::caption));
    checkRow->addWidget(check, 0, Qt::AlignTop);
    checkRow->addWidget(sentence, 1);
    layout->addLayout(checkRow);
    QLabel *pinLabel =
        textLabel(QStringLiteral("Enter Owner PIN to confirm (") + ownerName + QStringLiteral(")"), TextRole::label);
    pinLabel->setObjectName(QStringLiteral("ownerPinLabel"));
    pinLabel->setWordWrap(true);
    pinLabel->setFont(Fonts::sub(fontSize::caption, QFont::DemiBold));
    layout->addWidget(pinLabel);
    auto *pin = new QLineEdit;
    pin->setObjectName(QStringLiteral("ownerPinField"));
    pin->setEchoMode(QLineEdit::Password);
    pin->setAlignment(Qt::AlignCenter);
    pin->setPlaceholderText(QStringLiteral("• • • •"));
    pin->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhHiddenText | Qt::ImhNoPredictiveText);
    QFont pinFont = Fonts::sub(fontSize::heading);
    pinFont.setLetterSpacing(QFont::AbsoluteSpacing, 8);
    pin->setFont(pinFont);
    layout->addWidget(pin);

    QPushButton *cancel = card->addAction(QStringLiteral("Cancel"), QStringLiteral("cancelSwitchButton"),
                                          DialogAction::cancel);
    cancel->setFlat(true);
    // Neither button is made an auto-default button, so focus on them does not turn either into
    // the default action.
    cancel->setAutoDefault(false);
    QPushButton *proceed = card->addAction(QStringLiteral("Proceed to Cloud"), QStringLiteral("proceedToCloudButton"),
                                           DialogAction::destructive);
    proceed->setAutoDefault(false);
    // Proceed starts disabled and follows the risk box through the toggled connection below, so
    // unchecking it disables Proceed again.
    proceed->setEnabled(false);
    proceed->setFont(textFont(TextRole::label));

    QObject::connect(check, &QCheckBox::toggled, proceed, &QPushButton::setEnabled);
    card->dismissOn(cancel);
    ModalOverlay *overlay = card->open(context);
    // Proceed ends the overlay with the field's text as the result; Cancel is wired through
    // dismissOn instead.
    QObject::connect(proceed, &QPushButton::clicked, overlay, [overlay, pin] { overlay->finish(pin->text()); });
    // Deferred with a zero timer so focus is set once open() has shown the overlay; with pin as
    // the context object the call is dropped if the field is already gone.
    QTimer::singleShot(0, pin, [pin] { pin->setFocus(); });

    auto shown = card->exec();
    const std::optional<QVariant> result = co_await std::move(shown);
    // No result or an invalid variant means the dialog was dismissed; otherwise the typed text is
    // returned even when empty, which the caller treats as a cancel.
    if (!result || !result->isValid())
        co_return std::nullopt;
    co_return result->toString();
}

// Old widgets are hidden and released with deleteLater, because _rebuild runs from click handlers
// of keys, tiles and buttons inside the old body, and deleting those at once would destroy the
// sender during its own signal.
void OfflineLoginScreen::_rebuild()
{
    if (_body) {
        _body->hide();
        _body->deleteLater();
    }
    _body = _selected ? _buildPinPad() : _buildUserSelection();
    // Centred, as wide as the card allows and never wider than the page.
    auto *row = new QWidget;
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    // The stretches take factor 0 and the body factor 1, so the body grows until its maximum width
    // (600 for the chooser, 400 for the pad) and the stretches share whatever is left.
    rowLayout->addStretch(0);
    rowLayout->addWidget(_body, 1);
    rowLayout->addStretch(0);
    if (_row) {
        _row->hide();
        _row->deleteLater();
    }
    _row = row;
    // Removes the two stretches and the old row's item; deleting a QLayoutItem does not delete its
    // widget, which the deleteLater above takes care of.
    while (_layout->count() > 0) {
        QLayoutItem *item = _layout->takeAt(0);
        delete item;
    }
    // The stretches above and below centre the row vertically in the page.
    _layout->addStretch(1);
    _layout->addWidget(_row);
    _layout->addStretch(1);
    _row->show();
}

// An empty widget before the profiles are read; with no profiles and no check running, a box whose
// only action is the cloud switch; otherwise a card with one tile per profile.
QWidget *OfflineLoginScreen::_buildUserSelection()
{
    if (!_loaded)
        return new QWidget;
    if (_users.empty() && !_verifying) {
        auto *box = new QWidget;
        box->setObjectName(QStringLiteral("noProfiles"));
        box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        box->setMaximumWidth(600);
        auto *layout = new QVBoxLayout(box);
        layout->setAlignment(Qt::AlignCenter);
        auto *icon = new QLabel;
        icon->setPixmap(materialIconPixmap(QStringLiteral("people"), QColor::fromRgba(colors::grey400), iconSize::hero));
        icon->setAlignment(Qt::AlignCenter);
        layout->addWidget(icon);
        QLabel *none = textLabel(QStringLiteral("No offline users found."), TextRole::body, TextTone::muted);
        none->setObjectName(QStringLiteral("noProfilesText"));
        none->setFont(Fonts::sub(fontSize::subtitle));
        none->setAlignment(Qt::AlignCenter);
        none->setWordWrap(true);
        layout->addWidget(none);
        auto *toCloud = new QPushButton(materialIcon(QStringLiteral("cloud"), QColor::fromRgba(colors::blue), iconSize::compact),
                                        QStringLiteral("Switch to Cloud Login"));
        toCloud->setObjectName(QStringLiteral("switchToCloudButton"));
        toCloud->setProperty("link", QStringLiteral("blue"));
        toCloud->setFlat(true);
        toCloud->setCursor(Qt::PointingHandCursor);
        toCloud->setFont(textFont(TextRole::bodyStrong));
        connect(toCloud, &QPushButton::clicked, this, [this] { _confirmSwitchToCloud(); });
        layout->addWidget(toCloud, 0, Qt::AlignCenter);
        return box;
    }
    auto *card = new GlassCard(0.92);
    card->setObjectName(QStringLiteral("profileChooser"));
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    card->setMaximumWidth(600);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(space::large, space::xxlarge, space::large, space::large);
    layout->setSpacing(space::compact);
    auto *icon = new QLabel;
    icon->setPixmap(materialIconPixmap(QStringLiteral("lock_person"), QColor::fromRgba(colors::primary), iconSize::feature));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    QLabel *title = textLabel(QStringLiteral("Select Profile"), TextRole::headline);
    title->setObjectName(QStringLiteral("chooserTitle"));
    QLabel *subtitle = textLabel(QStringLiteral("Choose an account to log in"), TextRole::body, TextTone::muted);
    subtitle->setObjectName(QStringLiteral("chooserSubtitle"));
    for (QLabel *line : {title, subtitle}) {
        line->setAlignment(Qt::AlignCenter);
        line->setWordWrap(true);
        layout->addWidget(line);
    }
    auto *cards = new QWidget;
    cards->setObjectName(QStringLiteral("profileCards"));
    auto *cardFlow = new FlowLayout(cards, space::xlarge);
    cardFlow->setRowAlignment(Qt::AlignHCenter);
    cardFlow->setItemWidth(140);
    // The preferred width fits three 140-pixel tiles and the two gaps between them, so wider rows
    // wrap after three tiles.
    cardFlow->setPreferredWidth(3 * 140 + 2 * space::xlarge);
    for (const db::User &user : _users)
        cardFlow->addWidget(_buildUserCard(user));
    layout->addSpacing(space::medium);
    layout->addWidget(cards);
    layout->addSpacing(space::small);
    auto *toCloud = new QPushButton(QStringLiteral("Switch to Cloud Login"));
    toCloud->setObjectName(QStringLiteral("switchToCloudButton"));
    toCloud->setProperty("link", QStringLiteral("grey"));
    toCloud->setFlat(true);
    toCloud->setCursor(Qt::PointingHandCursor);
    toCloud->setFont(textFont(TextRole::body));
    connect(toCloud, &QPushButton::clicked, this, [this] { _confirmSwitchToCloud(); });
    layout->addWidget(toCloud, 0, Qt::AlignCenter);
    return card;
}

// A fixed 140-by-150 button showing the avatar, the name and the role upper-cased.
QWidget *OfflineLoginScreen::_buildUserCard(const db::User &user)
{
    auto *card = new ProfileCard;
    card->setObjectName(QStringLiteral("profileCard"));
    card->setAttribute(Qt::WA_Hover);
    card->setProperty("userId", user.id);
    card->setCursor(Qt::PointingHandCursor);
    card->setToolTip(plainToolTip(user.fullName));
    card->setFixedWidth(140);
    card->setFixedHeight(150);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(space::compact, space::mediumLarge, space::compact, space::medium);
    layout->setSpacing(space::xsmall);
    layout->addWidget(new ProfileAvatar(user.fullName, 56, false), 0, Qt::AlignCenter);
    auto *name = new ElidedLabel(user.fullName);
    name->setObjectName(QStringLiteral("profileName"));
    name->setFont(textFont(TextRole::bodyStrong));
    name->setAlignment(Qt::AlignCenter);
    layout->addWidget(name);
    auto *role = new QLabel(user.role.toUpper());
    role->setObjectName(QStringLiteral("profileRole"));
    role->setFont(Fonts::sub(fontSize::tiny, QFont::DemiBold));
    role->setAlignment(Qt::AlignCenter);
    layout->addWidget(role, 0, Qt::AlignCenter);
    // Runs after all children are added so clicks and hover reach the card itself rather than its
    // labels; a child added later would not get the attribute.
    for (QWidget *child : card->findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A copy is captured because the reference passed in points into _users.
    const db::User chosen = user;
    connect(card, &QPushButton::clicked, this, [this, chosen] { _select(chosen); });
    return card;
}

// danger selects the red accent used for the delete key; the handler is moved into the clicked
// connection.
QWidget *OfflineLoginScreen::_buildKey(const QString &text, std::function<void()> onPressed, bool danger)
{
    auto *key = new PinKey(text, QColor::fromRgba(danger ? colors::redAccent : colors::onSurfaceLight));
    connect(key, &QPushButton::clicked, this, std::move(onPressed));
    return key;
}

// Needs _selected to be set. Dot i is filled when _pin holds more than i digits, so "12" fills the
// first two; while a check runs a spinner and fixed room replace the keys.
QWidget *OfflineLoginScreen::_buildPinPad()
{
    auto *card = new GlassCard(0.92);
    card->setObjectName(QStringLiteral("pinPad"));
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    card->setMaximumWidth(400);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(space::large, space::mediumLarge, space::large, space::xlarge);
    layout->setSpacing(space::compact);
    auto *change = new QPushButton(materialIcon(QStringLiteral("arrow_back"), QColor::fromRgba(colors::primary), iconSize::small),
                                   QStringLiteral("Change User"));
    change->setObjectName(QStringLiteral("changeUserButton"));
    change->setProperty("link", true);
    change->setFlat(true);
    change->setFocusPolicy(Qt::NoFocus);
    change->setCursor(Qt::PointingHandCursor);
    change->setFont(textFont(TextRole::body));
    connect(change, &QPushButton::clicked, this, [this] { _select(std::nullopt); });
    layout->addWidget(change, 0, Qt::AlignLeft);
    layout->addWidget(new ProfileAvatar(_selected->fullName, 84, true), 0, Qt::AlignCenter);
    auto *name = new ElidedLabel(_selected->fullName);
    name->setObjectName(QStringLiteral("selectedName"));
    name->setFont(textFont(TextRole::title));
    name->setAlignment(Qt::AlignCenter);
    layout->addWidget(name);

    auto *dots = new QHBoxLayout;
    dots->setSpacing(space::mediumLarge);
    dots->addStretch(1);
    for (int i = 0; i < 4; ++i) {
        auto *dot = new QLabel;
        dot->setObjectName(QStringLiteral("pinDot"));
        dot->setProperty("filled", _pin.size() > i);
        dot->setFixedSize(16, 16);
        dots->addWidget(dot);
    }
    dots->addStretch(1);
    layout->addSpacing(space::xsmall);
    layout->addLayout(dots);
    layout->addSpacing(space::compact);

    if (_verifying) {
        auto *spinner = new Spinner;
        spinner->setObjectName(QStringLiteral("pinSpinner"));
        layout->addWidget(spinner, 0, Qt::AlignCenter);
        layout->addSpacing(kSpinnerRoom);
        return card;
    }
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(space::largePlus);
    grid->setVerticalSpacing(space::mediumLarge);
    for (int digit = 1; digit <= 9; ++digit) {
        QWidget *key = _buildKey(QString::number(digit), [this, digit] { _onKeyPressed(digit); });
        key->setObjectName(QStringLiteral("pinKey%1").arg(digit));
        // Digit d goes to row (d - 1) / 3, column (d - 1) % 3, so 7 lands at row 2, column 0.
        grid->addWidget(key, (digit - 1) / 3, (digit - 1) % 3);
    }
    QWidget *zero = _buildKey(QStringLiteral("0"), [this] { _onKeyPressed(0); });
    zero->setObjectName(QStringLiteral("pinKey0"));
    // Zero sits under 8 and delete under 9, leaving the bottom-left cell empty.
    grid->addWidget(zero, 3, 1);
    QWidget *del = _buildKey(QStringLiteral("⌫"), [this] { _onDeletePressed(); }, true);
    del->setObjectName(QStringLiteral("pinKeyDelete"));
    grid->addWidget(del, 3, 2);
    auto *gridBox = new QWidget;
    gridBox->setLayout(grid);
    layout->addWidget(gridBox, 0, Qt::AlignCenter);
    return card;
}

} // namespace qv::ui
