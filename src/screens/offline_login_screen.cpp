/*
 * Shows a PIN login for the current business's local profiles that have a stored PIN: one card per
 * profile, then, once a profile is chosen, a four-digit pad whose fourth digit starts an offline
 * login through the auth notifier. The screen's state lives in _users, _selected, _pin and
 * _verifying, and each change to them is followed by rebuild(), which discards the body widget and
 * builds either the profile chooser or the pad from that state. Loading profiles, checking a PIN
 * and confirming a switch to cloud login are coroutines that hold a QPointer and stop if the
 * screen was destroyed while they waited. Switching to cloud login first asks for the owner's PIN
 * when the business has an owner with a stored PIN.
 */
#include "screens/offline_login_screen.h"

#include "core/database/app_database.h"
#include "core/utils/pin_hash.h"
#include "providers/auth_provider.h"
#include "providers/database_provider.h"
#include "screens/signin_common.h"
#include "widgets/app_colors.h"
#include "widgets/fonts.h"
#include "widgets/modal_overlay.h"
#include "widgets/snack_bar.h"
#include "widgets/spinner.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace qv::ui {

namespace {

// Shared by both failure paths, so a failed check shows the same text whether it is reported by
// _verifyPin or by _loadUsers on a screen built afterwards.
const QString kInvalidPin = QStringLiteral("Invalid PIN. Please try again.");

// The profile whose PIN was last sent for checking; the screen built after
// a failed check selects it again.
QString &lastCheckedUserId()
{
    // A function-local static outlives any one screen, so the id survives the screen being
    // destroyed and rebuilt; _verifyPin writes it and _loadUsers reads it.
    static QString id;
    return id;
}

QString initialOf(const QString &name)
{
    // An empty name shows "?"; otherwise the first character, uppercased, so "anna" gives "A".
    return name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper();
}

QLabel *label(const QString &objectName, const QString &text, const QFont &font, const QString &style)
{
    auto *l = new QLabel(text);
    l->setObjectName(objectName);
    l->setFont(font);
    l->setAlignment(Qt::AlignCenter);
    // The transparent background is appended to the caller's style so the label never fills its
    // rect over the card behind it.
    l->setStyleSheet(style + QStringLiteral(" background: transparent;"));
    return l;
}

QLabel *avatar(const QString &name, int size, const QString &style)
{
    auto *a = new QLabel(initialOf(name));
    a->setObjectName(QStringLiteral("profileAvatar"));
    a->setFixedSize(size, size);
    a->setAlignment(Qt::AlignCenter);
    // The font scales with the avatar, and the radius of half the size turns the square label into
    // a circle, e.g. size 56 gives a 28px radius.
    a->setFont(Fonts::head(size * 0.4));
    a->setStyleSheet(QStringLiteral("border-radius: %1px; %2").arg(size / 2).arg(style));
    return a;
}

db::SelectOptions profilesOf(db::AppDatabase &database, const QString &businessId)
{
    db::SelectOptions options;
    // Profiles with a null pinCode are left out, so the chooser only lists accounts that have a
    // PIN to check.
    options.where = database.users().businessId.eq(businessId) && database.users().pinCode.isNotNull();
    return options;
}

db::SelectOptions ownerOf(db::AppDatabase &database, const QString &businessId)
{
    db::SelectOptions options;
    // The role must equal "owner" exactly; the first such row is the one whose PIN guards the
    // switch to cloud login.
    options.where = database.users().businessId.eq(businessId) && database.users().role.eq(QStringLiteral("owner"));
    return options;
}

// A round key of the PIN pad.
class PinKey : public QAbstractButton {
public:
    // Keys are a fixed 68x68 and take no focus, so pressing one never moves keyboard focus away
    // from wherever it was.
    PinKey(const QString &text, QColor color)
        : _color(color)
    {
        setText(text);
        setFixedSize(68, 68);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setFont(Fonts::head(24, QFont::Medium));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The darker grey is shown only while the key is held down.
        painter.setBrush(isDown() ? QColor::fromRgba(colors::grey300) : QColor::fromRgba(colors::grey100));
        // Inset by one pixel so the antialiased edge of the circle is not clipped by the widget's
        // bounds.
        painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        painter.setPen(_color);
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    // Used only for the key's text; the circle's fill comes from the pressed state.
    QColor _color;
};

// A tappable profile card: a white rounded box around its content.
class ProfileCard : public QAbstractButton {
protected:
    // The fill darkens while pressed and the border turns to the primary colour while hovered; the
    // hover change needs WA_Hover, which _buildUserCard sets.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The half-pixel inset puts the 1px stroke on pixel centres so it is drawn whole rather
        // than half clipped at the edges.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
        painter.fillPath(path, isDown() ? QColor::fromRgba(colors::grey100) : QColor(Qt::white));
        painter.strokePath(path, QPen(underMouse() ? QColor::fromRgba(colors::primary) : QColor::fromRgba(colors::grey200), 1));
    }
};

// Lays child widgets out left to right, wrapping into centred rows.
class WrapBox : public QWidget {
public:
    WrapBox(int spacing, int itemWidth)
        : _spacing(spacing)
        , _itemWidth(itemWidth)
    {
    }
    // The widget is reparented here, so the box owns it through Qt's parent and child deletion.
    void add(QWidget *w)
    {
        w->setParent(this);
        _items.push_back(w);
        // Keeps the minimum height in step as items are added, measured at a 544-pixel width until
        // the first resize measures the real width.
        setMinimumHeight(heightForWidth(544));
    }
    // Height depends on width, so a layout can give the box more height when a narrow width pushes
    // items onto more rows.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return place(width, false); }
    // Wide enough for three items and two gaps, e.g. 3*140 + 2*24 = 468 for the chooser's box.
    QSize sizeHint() const override { return {3 * _itemWidth + 2 * _spacing, heightForWidth(3 * _itemWidth + 2 * _spacing)}; }
    // An item's width is the narrowest the box can be; the height follows from heightForWidth.
    QSize minimumSizeHint() const override { return {_itemWidth, 0}; }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        // Places the items for the new width, then raises or lowers the minimum height to the row
        // count that width produces.
        place(width(), true);
        setMinimumHeight(heightForWidth(width()));
    }

private:
    // Measures the rows for `width` and, only when apply is true, moves each item into place; both
    // uses share one path, so the measured height always matches what gets placed.
    int place(int width, bool apply) const
    {
        // With item 140 and spacing 24, a width of 468 gives (468+24)/164 = 3 per row and 300
        // gives 1; the floor of one keeps the loop stepping even when the width is narrower than
        // an item.
        const int perRow = std::max(1, (width + _spacing) / (_itemWidth + _spacing));
        int y = 0;
        for (std::size_t start = 0; start < _items.size(); start += perRow) {
            const std::size_t end = std::min(_items.size(), start + std::size_t(perRow));
            const int count = int(end - start);
            int rowHeight = 0;
            for (std::size_t i = start; i < end; ++i)
                rowHeight = std::max({rowHeight, _items[i]->sizeHint().height(), _items[i]->minimumHeight()});
            // Centres the row: for two items in width 468, (468 - (280 + 24)) / 2 = 82 is the left
            // edge of the first.
            int x = (width - (count * _itemWidth + (count - 1) * _spacing)) / 2;
            for (std::size_t i = start; i < end; ++i) {
                if (apply)
                    _items[i]->setGeometry(x, y, _itemWidth, rowHeight);
                x += _itemWidth + _spacing;
            }
            y += rowHeight + _spacing;
        }
        // Drops the spacing added after the last row; with no items y stays 0 and the height is 0.
        return std::max(0, y - _spacing);
    }

    int _spacing;
    int _itemWidth;
    // Pointers only; the items are deleted through their Qt parent, which add() sets to this box.
    std::vector<QWidget *> _items;
};

} // namespace

// The first body is built from an empty _users, so it shows the no-profiles view until _loadUsers
// finishes and rebuilds.
OfflineLoginScreen::OfflineLoginScreen(state::ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , _container(container)
{
    setObjectName(QStringLiteral("offlineLoginScreen"));
    _layout = new QVBoxLayout(this);
    _layout->setContentsMargins(24, 24, 24, 24);
    // Centres the body, which rebuild() swaps in and out of this layout.
    _layout->setAlignment(Qt::AlignCenter);
    rebuild();
    _loadUsers();
}

OfflineLoginScreen::~OfflineLoginScreen() = default;

// Fills the whole screen with the light grey behind the cards.
void OfflineLoginScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(colors::grey50));
}

QCoro::Task<> OfflineLoginScreen::_loadUsers()
{
    // The database select can outlive the screen, so every use of members after the await is
    // guarded by this pointer.
    QPointer<OfflineLoginScreen> self(this);
    const AuthState state = _container.read(authProvider);
    std::vector<db::User> users;
    // Without a business id no query runs and the list stays empty, which shows the no-profiles
    // view.
    if (!state.businessId.isEmpty()) {
        db::AppDatabase *database = _container.read(databaseProvider);
        try {
            const db::SelectOptions query = profilesOf(*database, state.businessId);
            // Any exception from the query is treated as no profiles rather than passed to the
            // caller.
            users = co_await database->select<db::User>(query);
        } catch (...) {
            users.clear();
        }
    }
    if (!self)
        co_return;
    _users = users;
    _loaded = true;
    std::optional<db::User> preselect;
    // A single profile is selected at once, so the pad shows without a chooser step.
    if (_users.size() == 1)
        preselect = _users.front();
    // A check that failed while the spinner stood in for this screen.
    const AuthState now = _container.read(authProvider);
    // An auth error with no login in progress means an earlier check finished with a failure
    // before this screen had loaded.
    const bool failedCheck = !now.error.isEmpty() && !now.isLoading;
    if (failedCheck) {
        // Reselects the profile whose PIN failed, overriding the single-profile choice; if that id
        // is not among the loaded users, the earlier choice stands.
        for (const db::User &user : _users)
            if (user.id == lastCheckedUserId())
                preselect = user;
    }
    _selected = preselect;
    _pin.clear();
    rebuild();
    if (failedCheck) {
        // The error is cleared from the auth state after showing it, so a screen built later does
        // not report the same failure again.
        SnackBar::showError(this, kInvalidPin, true);
        _container.notifier(authProvider)->clearError();
    }
}

// Passing nullopt returns to the chooser; the typed digits are dropped on any change of profile.
void OfflineLoginScreen::select(const std::optional<db::User> &user)
{
    _selected = user;
    _pin.clear();
    rebuild();
}

void OfflineLoginScreen::_onKeyPressed(int digit)
{
    // Input is ignored while a check runs, with no profile chosen, or once four digits are held.
    if (_verifying || !_selected || _pin.size() >= 4)
        return;
    _pin.append(QString::number(digit));
    rebuild();
    // The fourth digit starts the check, e.g. "123" plus 4 gives "1234", the pad redraws with four
    // filled dots, then verification begins; the task is not awaited.
    if (_pin.size() == 4)
        _verifyPin();
}

void OfflineLoginScreen::_onDeletePressed()
{
    // Deleting needs a digit to remove and is ignored while a check runs, e.g. "123" becomes "12".
    if (_verifying || _pin.isEmpty())
        return;
    _pin.chop(1);
    rebuild();
}

QCoro::Task<> OfflineLoginScreen::_verifyPin()
{
    if (!_selected)
        co_return;
    QPointer<OfflineLoginScreen> self(this);
    // Setting _verifying and rebuilding replaces the keys with a spinner, so no digits can be
    // typed during the check.
    _verifying = true;
    rebuild();
    // The id and PIN are copied before the await because the Change User button stays on the pad
    // and select() clears both.
    const QString userId = _selected->id;
    const QString pin = _pin;
    // Remembered for _loadUsers, which reselects this profile if the screen is rebuilt before the
    // failure is shown here.
    lastCheckedUserId() = userId;
    AuthNotifier *auth = _container.notifier(authProvider);
    bool ok = false;
    try {
        // An exception from the login is counted as a wrong PIN.
        ok = co_await auth->loginOffline(userId, pin);
    } catch (...) {
        ok = false;
    }
    // On success nothing is reset here, so the spinner stays up.
    if (!self || ok)
        co_return;
    // On failure the digits are cleared and the keys return before the error shows; clearing the
    // auth error stops _loadUsers from reporting it a second time.
    _pin.clear();
    _verifying = false;
    rebuild();
    SnackBar::showError(this, kInvalidPin, true);
    auth->clearError();
}

QCoro::Task<> OfflineLoginScreen::_confirmSwitchToCloud()
{
    QPointer<OfflineLoginScreen> self(this);
    const QString businessId = _container.read(authProvider).businessId;
    // Without a business id there is no owner to ask, so the switch happens at once.
    if (!businessId.isEmpty()) {
        db::AppDatabase *database = _container.read(databaseProvider);
        const db::SelectOptions query = ownerOf(*database, businessId);
        const std::optional<db::User> owner = co_await database->selectFirst<db::User>(query);
        if (!self)
            co_return;
        // The dialog is shown only when an owner exists and has a non-empty PIN; otherwise the
        // switch goes ahead without asking.
        if (owner && owner->pinCode && !owner->pinCode->isEmpty()) {
            const std::optional<QString> typed = co_await _showSwitchWarningDialog(this, owner->fullName);
            // Cancel, a dismissed dialog or an empty entry ends here without switching.
            if (!self || !typed || typed->isEmpty())
                co_return;
            // The typed text is checked against the stored PIN value by PinHash, off the calling
            // path.
            const bool matches = co_await PinHash::verifyAsync(*typed, *owner->pinCode);
            if (!self)
                co_return;
            // A wrong owner PIN leaves the screen as it was and only shows an error.
            if (!matches) {
                SnackBar::showError(this, QStringLiteral("Invalid Owner PIN. Switch denied."), false);
                co_return;
            }
        }
    }
    _container.notifier(authProvider)->switchToCloudLogin();
}

// Builds the risk warning inside a modal overlay on `context` and resolves to the typed owner PIN,
// or nullopt if the dialog was dismissed.
QCoro::Task<std::optional<QString>> OfflineLoginScreen::_showSwitchWarningDialog(QWidget *context, QString ownerName)
{
    auto *overlay = new ModalOverlay(context);
    auto *card = new QWidget;
    card->setObjectName(QStringLiteral("switchWarningDialog"));
    card->setAttribute(Qt::WA_StyledBackground, true);
    card->setStyleSheet(QStringLiteral("#switchWarningDialog { background: white; border-radius: 18px; }"));
    card->setMaximumWidth(460);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(24, 22, 24, 16);
    layout->setSpacing(12);

    auto *titleRow = new QHBoxLayout;
    auto *icon = new QLabel;
    icon->setPixmap(materialIconPixmap(QStringLiteral("warning"), QColor::fromRgba(colors::orange), 28));
    auto *title = new QLabel(QStringLiteral("Warning: Data Loss Risk"));
    title->setObjectName(QStringLiteral("switchWarningTitle"));
    title->setFont(Fonts::head(19));
    title->setStyleSheet(QStringLiteral("color: #2C3E50;"));
    titleRow->addWidget(icon);
    titleRow->addWidget(title, 1);
    layout->addLayout(titleRow);

    auto *intro = new QLabel(QStringLiteral("You are about to switch to the Cloud Login screen."));
    intro->setWordWrap(true);
    intro->setFont(Fonts::sub(14));
    layout->addWidget(intro);
    auto *risk = new QLabel(QStringLiteral("Risk: If you do not have a cloud account synced, your local offline data "
                                           "might be lost or reset if the app is reinstalled or cache is cleared."));
    risk->setObjectName(QStringLiteral("switchRiskText"));
    risk->setWordWrap(true);
    risk->setFont(Fonts::sub(13));
    risk->setStyleSheet(QStringLiteral("background: #FFEBEE; color: #C62828; border: 1px solid #FFCDD2;"
                                       " border-radius: 8px; padding: 10px;"));
    layout->addWidget(risk);
    // The box and its sentence, which wraps and toggles the box too.
    auto *checkRow = new QHBoxLayout;
    auto *check = new QCheckBox;
    check->setObjectName(QStringLiteral("switchRiskCheck"));
    auto *checkText = new QPushButton;
    checkText->setObjectName(QStringLiteral("switchRiskSentence"));
    checkText->setFlat(true);
    checkText->setStyleSheet(QStringLiteral("QPushButton { border: none; text-align: left; padding: 0; }"));
    auto *sentence = new QLabel(QStringLiteral("I understand the risks and confirm that I have synced my data to the cloud."));
    sentence->setWordWrap(true);
    sentence->setFont(Fonts::sub(13));
    // The label ignores the mouse so a click on the wrapped sentence reaches the flat button
    // underneath, which toggles the box.
    sentence->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *sentenceLayout = new QVBoxLayout(checkText);
    sentenceLayout->setContentsMargins(0, 0, 0, 0);
    sentenceLayout->addWidget(sentence);
    checkText->setMinimumHeight(36);
    QObject::connect(checkText, &QPushButton::clicked, check, [check] { check->toggle(); });
    checkRow->addWidget(check, 0, Qt::AlignTop);
    checkRow->addWidget(checkText, 1);
    layout->addLayout(checkRow);
    auto *pinLabel = new QLabel(QStringLiteral("Enter Owner PIN to confirm (") + ownerName + QStringLiteral(")"));
    pinLabel->setObjectName(QStringLiteral("ownerPinLabel"));
    pinLabel->setWordWrap(true);
    pinLabel->setFont(Fonts::sub(13, QFont::DemiBold));
    layout->addWidget(pinLabel);
    auto *pin = new QLineEdit;
    pin->setObjectName(QStringLiteral("ownerPinField"));
    pin->setEchoMode(QLineEdit::Password);
    pin->setAlignment(Qt::AlignCenter);
    pin->setPlaceholderText(QStringLiteral("• • • •"));
    pin->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhHiddenText | Qt::ImhNoPredictiveText);
    QFont pinFont = Fonts::sub(20);
    pinFont.setLetterSpacing(QFont::AbsoluteSpacing, 8);
    pin->setFont(pinFont);
    pin->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid #E0E0E0; border-radius: 10px; padding: 8px; }"));
    layout->addWidget(pin);

    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("cancelSwitchButton"));
    cancel->setFlat(true);
    cancel->setAutoDefault(false);
    cancel->setStyleSheet(QStringLiteral("QPushButton { color: #757575; border: none; padding: 8px 14px; }"));
    auto *proceed = new QPushButton(QStringLiteral("Proceed to Cloud"));
    proceed->setObjectName(QStringLiteral("proceedToCloudButton"));
    proceed->setAutoDefault(false);
    // Proceed starts disabled and follows the checkbox, so the risk must be acknowledged before
    // any PIN is sent.
    proceed->setEnabled(false);
    proceed->setFont(Fonts::sub(14, QFont::DemiBold));
    proceed->setStyleSheet(QStringLiteral("QPushButton { background: #FF5252; color: white; border: none; border-radius: 10px;"
                                          " padding: 8px 14px; } QPushButton:disabled { background: #E0E0E0; color: #9E9E9E; }"));
    actions->addWidget(cancel);
    actions->addWidget(proceed);
    layout->addLayout(actions);

    QObject::connect(check, &QCheckBox::toggled, proceed, &QPushButton::setEnabled);
    // Cancel dismisses the overlay, which gives exec() no value.
    QObject::connect(cancel, &QPushButton::clicked, overlay, [overlay] { overlay->dismiss(); });
    // The field's text is read only when Proceed is clicked and handed back as the overlay's
    // result.
    QObject::connect(proceed, &QPushButton::clicked, overlay, [overlay, pin] { overlay->finish(pin->text()); });
    overlay->setContent(card);
    // Focus is set on the next event-loop pass, once exec() below has started.
    QTimer::singleShot(0, pin, [pin] { pin->setFocus(); });

    const std::optional<QVariant> result = co_await overlay->exec();
    // A missing or invalid result maps to nullopt; a valid one becomes a string, which may be
    // empty.
    if (!result || !result->isValid())
        co_return std::nullopt;
    co_return result->toString();
}

void OfflineLoginScreen::rebuild()
{
    if (_body) {
        // The old body is hidden now but deleted later, because the click being handled may have
        // come from one of its own buttons, and deleting the sender during its signal would
        // destroy it mid-emission.
        _body->hide();
        _body->deleteLater();
    }
    // The pad is built only when a profile is selected, which _buildPinPad relies on when it
    // dereferences _selected.
    _body = _selected ? _buildPinPad() : _buildUserSelection();
    _layout->addWidget(_body, 0, Qt::AlignCenter);
    _body->show();
}

QWidget *OfflineLoginScreen::_buildUserSelection()
{
    // No profiles outside a check gives the empty view, which offers only the switch to cloud
    // login.
    if (_users.empty() && !_verifying) {
        auto *box = new QWidget;
        box->setObjectName(QStringLiteral("noProfiles"));
        auto *layout = new QVBoxLayout(box);
        layout->setAlignment(Qt::AlignCenter);
        auto *icon = new QLabel;
        icon->setPixmap(materialIconPixmap(QStringLiteral("people"), QColor::fromRgba(colors::grey400), 80));
        icon->setAlignment(Qt::AlignCenter);
        layout->addWidget(icon);
        layout->addWidget(label(QStringLiteral("noProfilesText"), QStringLiteral("No offline users found."),
                                Fonts::sub(16), QStringLiteral("color: #757575;")));
        auto *toCloud = new QPushButton(materialIcon(QStringLiteral("cloud"), QColor::fromRgba(colors::blue), 20),
                                        QStringLiteral("Switch to Cloud Login"));
        toCloud->setObjectName(QStringLiteral("switchToCloudButton"));
        toCloud->setFlat(true);
        toCloud->setFont(Fonts::sub(15, QFont::DemiBold));
        toCloud->setStyleSheet(QStringLiteral("QPushButton { color: #2196F3; border: none; padding: 8px; }"));
        // The switch coroutine is started and not awaited; it guards itself against the screen
        // going away.
        connect(toCloud, &QPushButton::clicked, this, [this] { _confirmSwitchToCloud(); });
        layout->addWidget(toCloud, 0, Qt::AlignCenter);
        return box;
    }
    auto *card = new GlassCard(0.92);
    card->setObjectName(QStringLiteral("profileChooser"));
    card->setMaximumWidth(600);
    // The screen width less its 24px margins on each side, clamped to 320..600, e.g. 500 gives 452
    // and 1000 gives 600.
    card->setMinimumWidth(std::min(600, std::max(320, width() - 48)));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(28, 28, 28, 20);
    layout->setSpacing(10);
    auto *icon = new QLabel;
    icon->setPixmap(materialIconPixmap(QStringLiteral("lock_person"), QColor::fromRgba(colors::primary), 56));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    layout->addWidget(label(QStringLiteral("chooserTitle"), QStringLiteral("Select Profile"), Fonts::head(24),
                            QStringLiteral("color: #2C3E50;")));
    layout->addWidget(label(QStringLiteral("chooserSubtitle"), QStringLiteral("Choose an account to log in"),
                            Fonts::sub(14), QStringLiteral("color: #757575;")));
    // The item width of 140 matches the fixed width of each profile card.
    auto *cards = new WrapBox(24, 140);
    cards->setObjectName(QStringLiteral("profileCards"));
    for (const db::User &user : _users)
        cards->add(_buildUserCard(user));
    layout->addSpacing(12);
    layout->addWidget(cards);
    layout->addSpacing(8);
    auto *toCloud = new QPushButton(QStringLiteral("Switch to Cloud Login"));
    toCloud->setObjectName(QStringLiteral("switchToCloudButton"));
    toCloud->setFlat(true);
    toCloud->setFont(Fonts::sub(14));
    toCloud->setStyleSheet(QStringLiteral("QPushButton { color: #9E9E9E; border: none; padding: 8px; }"));
    connect(toCloud, &QPushButton::clicked, this, [this] { _confirmSwitchToCloud(); });
    layout->addWidget(toCloud, 0, Qt::AlignCenter);
    return card;
}

QWidget *OfflineLoginScreen::_buildUserCard(const db::User &user)
{
    auto *card = new ProfileCard;
    card->setObjectName(QStringLiteral("profileCard"));
    // Without WA_Hover the card is not repainted on entering or leaving, so its hover border would
    // not change.
    card->setAttribute(Qt::WA_Hover);
    card->setProperty("userId", user.id);
    card->setCursor(Qt::PointingHandCursor);
    card->setFixedWidth(140);
    card->setFixedHeight(150);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(10, 14, 10, 12);
    layout->setSpacing(6);
    layout->addWidget(avatar(user.fullName, 56, QStringLiteral("background: #E3F2FD; color: #1976D2;")), 0,
                      Qt::AlignCenter);
    auto *name = new QLabel;
    name->setObjectName(QStringLiteral("profileName"));
    name->setFont(Fonts::sub(15, QFont::DemiBold));
    name->setAlignment(Qt::AlignCenter);
    // 120 is the card's 140px width less its 10px side margins; longer names end in an ellipsis
    // and the tooltip shows them whole.
    name->setText(QFontMetrics(name->font()).elidedText(user.fullName, Qt::ElideRight, 120));
    name->setToolTip(user.fullName);
    name->setStyleSheet(QStringLiteral("color: #2C3E50; background: transparent;"));
    layout->addWidget(name);
    auto *role = label(QStringLiteral("profileRole"), user.role.toUpper(), Fonts::sub(10, QFont::DemiBold),
                       QStringLiteral("color: #616161; background: #EEEEEE; border-radius: 6px; padding: 2px 8px;"));
    role->setStyleSheet(QStringLiteral("color: #616161; background: #EEEEEE; border-radius: 6px; padding: 2px 8px;"));
    layout->addWidget(role, 0, Qt::AlignCenter);
    // Run after all children exist, so clicks anywhere on the card land on the card itself and
    // emit clicked.
    for (QWidget *child : card->findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Copied so the lambda holds its own User instead of a reference into _users, which a later
    // load replaces.
    const db::User chosen = user;
    connect(card, &QPushButton::clicked, this, [this, chosen] { select(chosen); });
    return card;
}

QWidget *OfflineLoginScreen::_buildKey(const QString &text, std::function<void()> onPressed, bool danger)
{
    // The red text marks the delete key.
    auto *key = new PinKey(text, danger ? QColor(0xFF, 0x52, 0x52) : QColor::fromRgba(colors::onSurfaceLight));
    connect(key, &QPushButton::clicked, this, std::move(onPressed));
    return key;
}

QWidget *OfflineLoginScreen::_buildPinPad()
{
    auto *card = new GlassCard(0.92);
    card->setObjectName(QStringLiteral("pinPad"));
    // The screen width less its margins, clamped to 300..400, e.g. 380 gives 332.
    card->setFixedWidth(std::min(400, std::max(300, width() - 48)));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(20, 14, 20, 24);
    layout->setSpacing(10);
    auto *change = new QPushButton(materialIcon(QStringLiteral("arrow_back"), QColor::fromRgba(colors::primary), 18),
                                   QStringLiteral("Change User"));
    change->setObjectName(QStringLiteral("changeUserButton"));
    change->setFlat(true);
    change->setFocusPolicy(Qt::NoFocus);
    change->setFont(Fonts::sub(14));
    change->setStyleSheet(QStringLiteral("QPushButton { color: #4A90D9; border: none; padding: 4px; }"));
    connect(change, &QPushButton::clicked, this, [this] { select(std::nullopt); });
    layout->addWidget(change, 0, Qt::AlignLeft);
    layout->addWidget(avatar(_selected->fullName, 84, QStringLiteral("background: #448AFF; color: white;")), 0,
                      Qt::AlignCenter);
    auto *name = label(QStringLiteral("selectedName"), _selected->fullName, Fonts::head(20),
                       QStringLiteral("color: #2C3E50;"));
    layout->addWidget(name);

    auto *dots = new QHBoxLayout;
    dots->setSpacing(14);
    dots->addStretch(1);
    for (int i = 0; i < 4; ++i) {
        auto *dot = new QLabel;
        dot->setObjectName(QStringLiteral("pinDot"));
        // One dot is filled per typed digit, e.g. "12" fills the first two of four.
        const bool filled = _pin.size() > i;
        dot->setProperty("filled", filled);
        dot->setFixedSize(16, 16);
        dot->setStyleSheet(filled ? QStringLiteral("background: #448AFF; border-radius: 8px;")
                                  : QStringLiteral("background: transparent; border: 2px solid #BDBDBD; border-radius: 8px;"));
        dots->addWidget(dot);
    }
    dots->addStretch(1);
    layout->addSpacing(6);
    layout->addLayout(dots);
    layout->addSpacing(10);

    // While checking, the pad shows a spinner and a 200px gap instead of keys, so no key exists to
    // press.
    if (_verifying) {
        auto *spinner = new Spinner;
        spinner->setObjectName(QStringLiteral("pinSpinner"));
        layout->addWidget(spinner, 0, Qt::AlignCenter);
        layout->addSpacing(200);
        return card;
    }
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(22);
    grid->setVerticalSpacing(14);
    for (int digit = 1; digit <= 9; ++digit) {
        QWidget *key = _buildKey(QString::number(digit), [this, digit] { _onKeyPressed(digit); });
        key->setObjectName(QStringLiteral("pinKey%1").arg(digit));
        // Digits fill a 3x3 grid row by row, e.g. 5 goes to row 1, column 1 and 7 to row 2, column
        // 0.
        grid->addWidget(key, (digit - 1) / 3, (digit - 1) % 3);
    }
    QWidget *zero = _buildKey(QStringLiteral("0"), [this] { _onKeyPressed(0); });
    zero->setObjectName(QStringLiteral("pinKey0"));
    // Zero sits in the middle of the fourth row with delete on its right; the left cell is left
    // empty.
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
