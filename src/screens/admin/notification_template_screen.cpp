/*
 * Builds the SMS template screen. The constructor subscribes to the template provider, and render
 * builds the content once, the first time the provider holds a value: an info panel and one
 * TemplateEditor for each entry of editorRows. Each editor's save button runs its save coroutine,
 * which calls a SaveAction closure. That closure hands the typed text and the previously shown
 * text to the notifier's saveTemplate, and the outcome picks the snack bar message. editor(kind)
 * finds editors by the enum's numeric value, so the order of editorRows must match TemplateKind's
 * values.
 */
#include "screens/admin/notification_template_screen.h"

#include "core/utils/error_text.h"
#include "widgets/app_bar.h"
#include "widgets/async_body.h"
#include "widgets/common_widgets.h"
#include "widgets/content_button.h"
#include "widgets/fonts.h"
#include "widgets/page_scroll.h"
#include "widgets/snack_bar.h"
#include "widgets/style/palette.h"
#include "widgets/style/scales.h"
#include "widgets/style/theme_follow.h"
#include "widgets/text_roles.h"
#include "widgets/washed.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <stdexcept>

namespace qv::ui {

namespace {

// Width handed to centredPageScroll for the centred column.
constexpr int kColumnWidth = 800;
// Side of the square icon box in the editor header, in pixels.
constexpr int kIconBox = 44;

// Static description of one editor; plain C strings let the table be constexpr, and buildContent
// turns them into QStrings with fromLatin1.
struct EditorRow {
    TemplateKind kind;
    const char *title;
    const char *description;
    const char *icon;
    QRgb color;
};

// Row order sets the on-screen order and the index editor() uses, because buildContent pushes
// editors in this order.
constexpr EditorRow editorRows[] = {
    {TemplateKind::received, "Order Received", "Sent when a new order is created", "receipt", colors::blue},
    {TemplateKind::ready, "Ready for Pickup", "Sent when order status is set to ready", "check_circle", colors::green},
    {TemplateKind::payment, "Payment Reminder", "Sent when reminding customers of balances", "payments",
     colors::orange},
};

QWidget *buildInfoPanel(QWidget *parent)
{
    auto *panel = new Washed<QFrame>(radius::button, parent);
    panel->setObjectName(QStringLiteral("templateVariablesPanel"));
    followTheme(panel, [panel](const ThemeColors &theme) {
        QColor wash = theme.primary;
        // The wash is the primary colour at 20% opacity on a dark theme and 10% on a light one.
        wash.setAlphaF(theme.dark ? 0.2 : 0.1);
        panel->setWash(wash);
    });
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(space::regular, space::regular, space::regular, space::regular);
    row->setSpacing(space::medium);
    row->addWidget(themedIconLabel(QStringLiteral("info"), &ThemeColors::primary, iconSize::regular, panel), 0,
                   Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(space::tiny);
    auto *heading = textLabel(QStringLiteral("Dynamic Variables"), TextRole::subtitle, TextTone::primary, panel);
    heading->setWordWrap(true);
    texts->addWidget(heading);
    auto *lines = textLabel(placeholderLines(), TextRole::body, panel);
    lines->setObjectName(QStringLiteral("templateVariables"));
    lines->setWordWrap(true);
    texts->addWidget(lines);
    // Stretch 1 lets the text column take all the width the icon leaves.
    row->addLayout(texts, 1);
    return panel;
}

} // namespace

// ---- TemplateEditor ----

TemplateEditor::TemplateEditor(const Look &look, const QString &initialText, SaveAction onSave, QWidget *parent)
    : QFrame(parent)
    , _look(look)
    , _save(std::move(onSave))
    , _opened(initialText)
{
    setProperty("formCard", true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(space::regular, space::regular, space::regular, space::regular);
    column->setSpacing(space::medium);

    auto *head = new QHBoxLayout;
    head->setSpacing(space::medium);
    auto *iconBox = new Washed<QFrame>(radius::compact, this);
    // Behind the icon is the look's own colour at 12% opacity.
    iconBox->setWash(colors::withAlpha(look.color.rgba(), 0.12));
    iconBox->setFixedSize(kIconBox, kIconBox);
    auto *iconLayout = new QVBoxLayout(iconBox);
    iconLayout->setContentsMargins(0, 0, 0, 0);
    iconLayout->addWidget(iconLabel(look.icon, look.color, iconSize::regular, iconBox), 0, Qt::AlignCenter);
    head->addWidget(iconBox, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(space::hairline);
    auto *title = textLabel(look.title, TextRole::subtitle, this);
    title->setObjectName(QStringLiteral("templateTitle"));
    title->setWordWrap(true);
    titles->addWidget(title);
    auto *description = textLabel(look.description, TextRole::small, TextTone::hint, this);
    description->setObjectName(QStringLiteral("templateDescription"));
    description->setWordWrap(true);
    titles->addWidget(description);
    head->addLayout(titles, 1);
    column->addLayout(head);

    _field = new AppInput(QStringLiteral("Message Template"), this);
    _field->setObjectName(QStringLiteral("templateField"));
    _field->setMaxLines(4);
    _field->setText(initialText);
    column->addWidget(_field);

    _button = new PrimaryButton(QStringLiteral("Save Template"), this);
    _button->setObjectName(QStringLiteral("saveTemplateButton"));
    _button->setIconName(QStringLiteral("cloud_upload"));
    // The returned task is not kept; the coroutine runs on and uses its own QPointer to notice if
    // the editor is gone.
    _button->setOnPressed([this] { save(); });
    column->addWidget(_button);
}

QString TemplateEditor::text() const
{
    return _field->text();
}

QCoro::Task<> TemplateEditor::save()
{
    // Taken before the first suspension, so every step after the co_await can check whether the
    // editor was destroyed while the save ran.
    QPointer<TemplateEditor> self(this);
    // The loading state doubles as a re-entry guard: a second press during a save returns at once.
    if (_button->isLoading())
        co_return;
    _button->setLoading(true);
    // Title and text are copied into locals so the messages after the await do not depend on
    // members.
    const QString title = _look.title;
    const QString text = _field->text();
    try {
        // The save gets the typed text and the text shown before. A throw here, such as the
        // closed-notifier error, lands in the same catch as a failed await.
        auto saving = _save(text, _opened);
        const TemplateSave outcome = co_await saving;
        // Only a save that went through, synced or local, becomes the new shown text. After
        // noBusiness, the next save still sends the older text.
        if (self && outcome != TemplateSave::noBusiness)
            self->_opened = text;
        if (self) {
            switch (outcome) {
            case TemplateSave::synced:
                SnackBar::showSuccess(self, title + QStringLiteral(" saved & synced!"), true);
                break;
            case TemplateSave::savedLocally:
                SnackBar::showSuccess(self, title + QStringLiteral(" saved!"), true);
                break;
            case TemplateSave::noBusiness:
                SnackBar::showError(self, QStringLiteral("No business is signed in."), true);
                break;
            }
        }
    } catch (...) {
        const QString reason = errorText(std::current_exception());
        if (self)
            SnackBar::showError(self, QStringLiteral("Failed: ") + reason, true);
    }
    // Reached after success, a reported outcome and a caught failure alike, so the button leaves
    // its loading state on every path while the editor exists.
    if (self)
        self->_button->setLoading(false);
}

// ---- NotificationTemplateScreen ----

NotificationTemplateScreen::NotificationTemplateScreen(state::ProviderContainer &container, bool asPage,
                                                       QWidget *parent)
    : QWidget(parent)
    , _container(container)
{
    setObjectName(QStringLiteral("notificationTemplateScreen"));
    setAutoFillBackground(true);
    const auto [layout, bar] = barredPage(this, QStringLiteral("SMS Templates"), asPage);
    Q_UNUSED(bar);
    _body = new AsyncBody(this);
    _body->setObjectName(QStringLiteral("templateBody"));
    layout->addWidget(_body, 1);
    // Every provider change calls render, which ignores changes once the content is built.
    _subscriptions.push_back(
        _container.listen(notificationTemplateProvider, [this](const auto &) { render(); }, true));
}

NotificationTemplateScreen::~NotificationTemplateScreen()
{
    // Ends the listening in the destructor body, before the QWidget base destroys the child
    // widgets that render would touch.
    _subscriptions.clear();
}

TemplateEditor *NotificationTemplateScreen::editor(TemplateKind kind) const
{
    // Null before the content is built or for a kind beyond the editors made.
    const auto index = std::size_t(kind);
    return index < _editors.size() ? _editors[index] : nullptr;
}

void NotificationTemplateScreen::render()
{
    // The editors are made once, from the first texts; a save changes the
    // state but not what the fields show.
    if (_built)
        return;
    const state::AsyncValue<NotificationTemplates> value = _container.read(notificationTemplateProvider);
    // Anything without a value shows the loading view and leaves _built false, so a later provider
    // change can still build.
    if (!value.hasValue()) {
        _body->showPage(_body->loadingView(), AsyncBody::Shown::loading);
        return;
    }
    // Set before building, so a provider change fired during the build cannot start a second one.
    _built = true;
    _body->showPage(buildContent(value.value()), AsyncBody::Shown::content);
}

QWidget *NotificationTemplateScreen::buildContent(const NotificationTemplates &texts)
{
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("templateColumn"));
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(space::regular);
    layout->addWidget(buildInfoPanel(column));
    NotificationTemplateNotifier *notifier = _container.notifier(notificationTemplateProvider);
    // One guarded notifier pointer is shared by every closure; if the notifier is destroyed, each
    // save fails instead of calling through a dangling pointer.
    QPointer<NotificationTemplateNotifier> guard(notifier);
    for (const EditorRow &row : editorRows) {
        const TemplateKind kind = row.kind;
        // kind is captured by value, so each editor saves its own template.
        TemplateEditor::SaveAction save = [guard, kind](QString text, QString opened) -> QCoro::Task<TemplateSave> {
            // The editor's catch turns this into "Failed: " followed by the message.
            if (!guard)
                throw std::runtime_error("The templates are closed.");
            return guard->saveTemplate(kind, std::move(text), std::move(opened));
        };
        auto *editor = new TemplateEditor({.title = QString::fromLatin1(row.title),
                                           .description = QString::fromLatin1(row.description),
                                           .icon = QString::fromLatin1(row.icon),
                                           .color = QColor::fromRgba(row.color)},
                                          texts.text(kind), std::move(save), column);
        // Each editor's object name ends in its kind's name.
        editor->setObjectName(QStringLiteral("templateEditor_") + templateKindName(kind));
        _editors.push_back(editor);
        layout->addWidget(editor);
    }
    layout->addStretch(1);
    return centredPageScroll(column, kColumnWidth, space::regular);
}

} // namespace qv::ui
