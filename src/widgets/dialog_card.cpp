/*
 * Builds centred dialog cards and the text dialog on top of them. A card collects a title, a body
 * and a right-aligned action row in one column. open() wraps it in a ModalOverlay once, and exec()
 * awaits that overlay's result. Buttons end the dialog by calling finish() or dismiss() on the
 * overlay, and do nothing before it is opened. textDialog wires a field, validation for empty
 * input and an optional asynchronous commit. It keeps confirm disabled while the commit runs, and
 * closes only when the commit reports success.
 */
#include "widgets/dialog_card.h"

#include "widgets/common_widgets.h"
#include "widgets/fonts.h"
#include "widgets/modal_overlay.h"
#include "widgets/snack_bar.h"
#include "widgets/style/palette.h"
#include "widgets/breakable_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv::ui {

namespace {

// The returned names are the values of the "tone" and "dialogAction" properties that styling
// selects on. Any kind other than cancel or destructive maps to "confirm".
const char *actionName(DialogAction kind)
{
    switch (kind) {
    case DialogAction::cancel:
        return "cancel";
    case DialogAction::destructive:
        return "destructive";
    case DialogAction::confirm:
        break;
    }
    return "confirm";
}

} // namespace

DialogCard::DialogCard(const QString &objectName, const DialogLook &look, QWidget *parent)
    : QFrame(parent)
    , _look(look)
{
    setObjectName(objectName);
    // Style selectors tell the shared dialog look from a screen's own styling through this
    // property.
    setProperty("dialogStyle", look.standardStyle ? QStringLiteral("standard") : QStringLiteral("own"));
    if (look.minimumWidth > 0)
        setMinimumWidth(look.minimumWidth);
    if (look.maximumWidth < QWIDGETSIZE_MAX)
        setMaximumWidth(look.maximumWidth);
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(look.margins);
    _column->setSpacing(look.spacing);
}

void DialogCard::setFill(const QColor &color)
{
    _fill = color;
    update();
}

QLabel *DialogCard::addTitle(const QString &text, DialogAction tone)
{
    return addTitle(text, Fonts::head(fontSize::heading, QFont::Bold), tone);
}

QLabel *DialogCard::addTitle(const QString &text, const QFont &font, DialogAction tone)
{
    auto *title = new QLabel(breakableText(text), this);
    title->setTextFormat(Qt::PlainText);
    title->setObjectName(QStringLiteral("dialogTitle"));
    title->setProperty("tone", QString::fromLatin1(actionName(tone)));
    title->setFont(font);
    title->setWordWrap(true);
    _column->addWidget(title);
    return title;
}

QLabel *DialogCard::addMessage(const QString &text)
{
    return addMessage(text, Fonts::sub(fontSize::bodyLarge));
}

QLabel *DialogCard::addMessage(const QString &text, const QFont &font)
{
    auto *message = new QLabel(breakableText(text), this);
    message->setObjectName(QStringLiteral("dialogMessage"));
    // Messages name customers, services and branches as typed.
    message->setTextFormat(Qt::PlainText);
    message->setFont(font);
    message->setWordWrap(true);
    _column->addWidget(message);
    return message;
}

AppInput *DialogCard::addTextField(const QString &label, const QString &objectName)
{
    auto *field = new AppInput(label, this);
    field->setObjectName(objectName);
    _column->addWidget(field);
    return field;
}

// The stretch goes in first, so buttons added later sit at the right. The row joins the column on
// its first call, so anything added to the column afterwards appears below the actions.
QHBoxLayout *DialogCard::actionRow()
{
    if (!_actions) {
        _actions = new QHBoxLayout;
        _actions->addStretch(1);
        _column->addLayout(_actions);
    }
    return _actions;
}

QPushButton *DialogCard::addAction(const QString &text, const QString &objectName, DialogAction kind)
{
    auto *button = new QPushButton(text, this);
    button->setObjectName(objectName);
    button->setProperty("dialogAction", QString::fromLatin1(actionName(kind)));
    button->setCursor(Qt::PointingHandCursor);
    keepSnackBarsClear(button);
    actionRow()->addWidget(button);
    return button;
}

void DialogCard::finishOn(QPushButton *button, const QVariant &result)
{
    // The result is captured by value when the connection is made, so each click finishes with
    // that same value.
    connect(button, &QPushButton::clicked, this, [this, result] {
        if (_overlay)
            _overlay->finish(result);
    });
}

void DialogCard::dismissOn(QPushButton *button)
{
    connect(button, &QPushButton::clicked, this, [this] {
        if (_overlay)
            _overlay->dismiss();
    });
}

ModalOverlay *DialogCard::open(QWidget *context)
{
    // Only the first call creates the overlay. Later calls return it unchanged, even when they
    // pass another context.
    if (!_overlay) {
        _overlay = new ModalOverlay(context, ModalOverlay::Placement::center);
        _overlay->setContent(this);
        // Sized after it becomes the overlay's content, so the overlay sees the card's final size.
        adjustSize();
    }
    return _overlay;
}

QCoro::Task<std::optional<QVariant>> DialogCard::exec()
{
    // Precondition: open() must have been called; otherwise _overlay is null.
    Q_ASSERT(_overlay);
    return _overlay->exec();
}

void DialogCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), _look.radius, _look.radius);
    // A window colour with lightness below 128 selects the dark theme colours, for example 40
    // gives dark and 200 gives light. A fill set by setFill() overrides both.
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    painter.fillPath(path, _fill ? *_fill : themeColors(dark).card);
}

namespace {

// Runs a text dialog's commit while the dialog stays open; closes it with the
// text once the commit has done its work.
QCoro::Task<> commitText(std::function<QCoro::Task<bool>(QString)> commit, QString text, QPointer<DialogCard> card,
                         QPointer<QPushButton> confirm, std::shared_ptr<bool> running)
{
    // A commit that throws counts as a failure, the same as returning false, so the dialog stays
    // open.
    bool done = false;
    try {
        auto committing = commit(text);
        done = co_await std::move(committing);
    } catch (...) {
        // The commit shows its own failures; the dialog stays to try again.
        done = false;
    }
    *running = false;
    if (confirm)
        confirm->setEnabled(true);
    // The card or confirm button may be gone by the time the commit ends. The QPointers become
    // null then, and the result is dropped.
    if (done && card && card->overlay())
        card->overlay()->finish(text);
}

} // namespace

QCoro::Task<std::optional<QString>> textDialog(QWidget *context, TextDialogOptions options)
{
    auto *card = new DialogCard(options.objectName, options.look);
    const DialogAction confirmKind = options.destructive ? DialogAction::destructive : DialogAction::confirm;
    TextDialogParts parts;
    parts.card = card;
    parts.title = card->addTitle(options.title, options.titleTone.value_or(confirmKind));
    if (!options.message.isEmpty())
        card->addMessage(options.message);
    AppInput *field = card->addTextField(options.fieldLabel, options.fieldName);
    parts.field = field;
    field->setText(options.initialText);
    // Copied into locals so the click handler can capture them by value, independent of options.
    const EmptyText empty = options.empty;
    const QString emptyError = options.emptyError;
    if (empty == EmptyText::refusedUnderField) {
        // Only whitespace counts as empty here, matching the trimmed text that confirming takes.
        field->setValidator([emptyError](const QString &text) -> std::optional<QString> {
            if (text.trimmed().isEmpty())
                return emptyError;
            return std::nullopt;
        });
    }
    if (options.spacedActions) {
        card->column()->addSpacing(space::small);
        card->actionRow()->setSpacing(space::small);
    }
    parts.cancel = card->addAction(options.cancelText, options.cancelName, DialogAction::cancel);
    card->dismissOn(parts.cancel);
    QPushButton *confirm = card->addAction(options.confirmText, options.confirmName, confirmKind);
    parts.confirm = confirm;
    confirm->setDefault(true);
    if (options.dress)
        options.dress(parts);
    auto commit = std::move(options.commit);
    // Shared between the click handler and commitText, so a second click during a commit is
    // ignored.
    auto running = std::make_shared<bool>(false);
    QObject::connect(confirm, &QPushButton::clicked, card, [card, field, confirm, empty, emptyError, commit, running] {
        // Clicks before the dialog opens, or during a running commit, do nothing.
        if (*running || !card->overlay())
            return;
        if (empty == EmptyText::refusedUnderField && !field->validate())
            return;
        // The text is trimmed before the empty check and before finishing, so "  Bob " ends as
        // "Bob".
        const QString text = field->text().trimmed();
        if (empty == EmptyText::refusedInSnack && text.isEmpty()) {
            SnackBar::showError(card->overlay(), emptyError);
            return;
        }
        // Without a commit, confirming closes the dialog at once with the text.
        if (!commit) {
            card->overlay()->finish(text);
            return;
        }
        *running = true;
        confirm->setEnabled(false);
        // Started and not awaited: it runs on after this handler returns and finishes the dialog
        // itself on success.
        commitText(commit, text, card, confirm, running);
    });
    card->open(context);
    // The editor gets focus only after opening, so typing can begin at once.
    field->editor()->setFocus();
    auto run = card->exec();
    const std::optional<QVariant> result = co_await std::move(run);
    // Dismissing, by Cancel or otherwise, yields no value, which becomes nullopt.
    if (!result)
        co_return std::nullopt;
    const QString text = result->toString();
    co_return text;
}

} // namespace qv::ui
