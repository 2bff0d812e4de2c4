/*
 * Builds the backup and restore screen and runs its export and import flows. The constructor lays
 * out a stacked body holding a spinner page and a scrolling column with an error box and two
 * action cards; render, driven by a subscription to backupNotifierProvider, switches between the
 * pages from the notifier's async state. Export and import are coroutines that call the
 * BackupNotifier, then share the produced file or ask for confirmation before restoring. Each
 * holds a QPointer to the screen and checks it after every co_await, because the screen can be
 * destroyed while suspended; failures become snack bar messages only while it still exists.
 */
#include "screens/backup/backup_screen.h"

#include "core/utils/error_text.h"
#include "providers/backup_providers.h"
#include "screens/common/share_file.h"
#include "widgets/app_bar.h"
#include "widgets/common_widgets.h"
#include "widgets/fonts.h"
#include "widgets/page_scroll.h"
#include "widgets/share_dialog.h"
#include "widgets/snack_bar.h"
#include "widgets/spinner.h"
#include "widgets/style/palette.h"
#include "widgets/style/scales.h"
#include "widgets/style/theme.h"
#include "widgets/style/theme_follow.h"
#include "widgets/text_roles.h"

#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QStackedLayout>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <stdexcept>

namespace qv::ui {

namespace {

// The widest the centred column grows.
constexpr int kMaxWidth = 800;
// Side of each card's icon box, also the size the icon pixmaps are drawn at.
constexpr int kCardIcon = 40;
// Sent along with the shared backup file.
const char kShareText[] = "Quorvane Database Backup";

// One card: an icon beside a title and a line of text, the button below.
QFrame *actionCard(const QString &name, QLabel *icon, const QString &title, const QString &text,
                   PrimaryButton *button, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(name);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(space::regular, space::regular, space::regular, space::regular);
    column->setSpacing(space::regular);
    auto *top = new QHBoxLayout;
    top->setSpacing(space::regular);
    // The icon and button are made by the caller and reparented here, so they are deleted with the
    // card.
    icon->setParent(card);
    icon->setFixedSize(kCardIcon, kCardIcon);
    icon->setAlignment(Qt::AlignCenter);
    // Top alignment keeps the icon level with the title when the text wraps onto several lines.
    top->addWidget(icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(space::tiny);
    auto *heading = textLabel(title, TextRole::heading, card);
    heading->setObjectName(name + QStringLiteral("Title"));
    heading->setWordWrap(true);
    texts->addWidget(heading);
    auto *line = textLabel(text, TextRole::small, TextTone::muted, card);
    line->setObjectName(name + QStringLiteral("Text"));
    line->setWordWrap(true);
    texts->addWidget(line);
    top->addLayout(texts, 1);
    column->addLayout(top);
    button->setParent(card);
    column->addWidget(button);
    return card;
}

// The reason as a sentence, so another can follow it.
QString asSentence(QString text)
{
    // Example: "Disk full" becomes "Disk full."; "Disk full!" is kept as it is.
    if (!text.endsWith(QLatin1Char('.')) && !text.endsWith(QLatin1Char('!')) && !text.endsWith(QLatin1Char('?')))
        text += QLatin1Char('.');
    return text;
}

} // namespace

BackupScreen::BackupScreen(state::ProviderContainer &container, bool asPage, QWidget *parent)
    : QWidget(parent)
    , _container(container)
{
    setObjectName(QStringLiteral("backupScreen"));
    useScreenStyle(this, ScreenStyle::backup);
    setAutoFillBackground(true);
    const auto [layout, bar] = barredPage(this, QStringLiteral("Backup & Restore"), asPage);
    Q_UNUSED(bar);

    auto *body = new QWidget(this);
    // Holds two pages, the spinner and the content; render chooses which is current.
    _stack = new QStackedLayout(body);
    layout->addWidget(body, 1);

    _loading = new QWidget(body);
    _loading->setObjectName(QStringLiteral("backupLoading"));
    auto *loadingLayout = new QVBoxLayout(_loading);
    auto *spinner = new Spinner(_loading);
    // The spinner takes the theme's primary colour and follows it when the theme changes.
    followTheme(spinner, [spinner](const ThemeColors &colors) { spinner->setColor(colors.primary); });
    loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);
    _stack->addWidget(_loading);

    auto *column = new QWidget;
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(space::regular);

    _errorBox = new QFrame(column);
    _errorBox->setObjectName(QStringLiteral("backupErrorBox"));
    auto *errorLayout = new QHBoxLayout(_errorBox);
    errorLayout->setContentsMargins(space::regular, space::medium, space::regular, space::medium);
    _errorText = textLabel(QString(), TextRole::body, _errorBox);
    _errorText->setObjectName(QStringLiteral("backupErrorText"));
    _errorText->setWordWrap(true);
    // Selectable so the user can copy the error text.
    _errorText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    errorLayout->addWidget(_errorText, 1);
    columnLayout->addWidget(_errorBox);

    auto *exportButton = new PrimaryButton(QStringLiteral("Export & Share"));
    exportButton->setObjectName(QStringLiteral("exportBackupButton"));
    exportButton->setIconName(QStringLiteral("share"));
    exportButton->setOnPressed([this] { exportAndShare(); });
    auto *exportIcon = themedIconLabel(QStringLiteral("backup"), &ThemeColors::primary, kCardIcon, column);
    columnLayout->addWidget(actionCard(QStringLiteral("exportCard"), exportIcon, QStringLiteral("Export Backup"),
                                       QStringLiteral("Generate a backup file and share/save it to your device or "
                                                      "cloud drive."),
                                       exportButton, column));

    auto *importButton = new PrimaryButton(QStringLiteral("Select File to Import"));
    importButton->setObjectName(QStringLiteral("importBackupButton"));
    importButton->setIconName(QStringLiteral("file_upload"));
    importButton->setOnPressed([this] { selectFileToImport(); });
    // Unlike the export icon, this one is a fixed green pixmap rendered at the widget's device
    // pixel ratio and does not follow the theme.
    auto *importIcon = new QLabel(column);
    importIcon->setPixmap(materialIconPixmap(QStringLiteral("restore"), QColor::fromRgba(colors::green), kCardIcon,
                                             devicePixelRatioF()));
    columnLayout->addWidget(actionCard(QStringLiteral("importCard"), importIcon, QStringLiteral("Import Backup"),
                                       QStringLiteral("Restore your data from a previously saved backup file "
                                                      "(.sqlite)."),
                                       importButton, column));
    columnLayout->addStretch(1);

    _content = centredPageScroll(column, kMaxWidth, space::xlarge);
    // Reparented into body because the stacked layout's pages must be children of the widget it
    // lays out.
    _content->setParent(body);
    _content->setObjectName(QStringLiteral("backupContent"));
    _stack->addWidget(_content);

    // Kept for the screen's lifetime; every change in the notifier's state calls render.
    _subscription = _container.listen(backupNotifierProvider, [this](const auto &) { render(); }, true);
}

BackupScreen::~BackupScreen()
{
    // The subscription is released first, so no render runs while the screen's children are being
    // torn down.
    _subscription = {};
}

void BackupScreen::render()
{
    const state::AsyncValue<std::monostate> value = _container.read(backupNotifierProvider);
    // While an operation is loading the content page is hidden entirely, so neither button can be
    // pressed again until it ends.
    if (value.isLoading()) {
        _stack->setCurrentWidget(_loading);
        return;
    }
    // The box hides again once the state has no error; its text changes only when there is one.
    _errorBox->setVisible(value.hasError());
    if (value.hasError())
        _errorText->setText(QStringLiteral("Error: ") + errorText(value.error()));
    _stack->setCurrentWidget(_content);
}

QCoro::Task<> BackupScreen::exportAndShare()
{
    // self reveals whether the screen was destroyed while suspended; the container is copied into
    // a local so later steps need not read a member of the screen.
    QPointer<BackupScreen> self(this);
    state::ProviderContainer *container = &_container;
    try {
        auto exporting = container->notifier(backupNotifierProvider)->exportBackup();
        const QString path = co_await std::move(exporting);
        if (!self)
            co_return;
        // Shares the exported file through the file share service the container must provide, with
        // kShareText as its text.
        auto sharing = shareFile(this, *container, requireFileShare(*container), path, QString::fromUtf8(kShareText));
        co_await std::move(sharing);
    } catch (...) {
        const QString reason = errorText(std::current_exception());
        if (self)
            SnackBar::showError(self, QStringLiteral("Export failed: ") + reason);
    }
}

QCoro::Task<std::optional<QString>> BackupScreen::pickFile()
{
    // A picker from filePickerProvider takes precedence; when the provider holds none, the native
    // file dialog opens in the documents folder.
    if (const std::shared_ptr<FilePicker> picker = _container.read(filePickerProvider)) {
        auto picking = picker->pickFile();
        std::optional<QString> picked = co_await std::move(picking);
        co_return picked;
    }
    const QString file = QFileDialog::getOpenFileName(
        this, QStringLiteral("Select File to Import"),
        existingFolder(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)));
    // A cancelled dialog returns an empty path, turned into nullopt like a cancelled picker.
    co_return file.isEmpty() ? std::nullopt : std::optional<QString>(file);
}

QCoro::Task<> BackupScreen::selectFileToImport()
{
    QPointer<BackupScreen> self(this);
    auto picking = pickFile();
    const std::optional<QString> picked = co_await std::move(picking);
    // A destroyed screen or a cancelled pick ends the flow silently.
    if (!self || !picked)
        co_return;
    auto asking = confirmDialog(this, QStringLiteral("Restore from this file?"),
                                QStringLiteral("This will overwrite ALL current data. Continue?"));
    const std::optional<bool> confirmed = co_await std::move(asking);
    // confirmed != true covers both a dismissed dialog (nullopt) and an explicit no.
    if (!self || confirmed != true)
        co_return;
    BackupNotifier *notifier = _container.notifier(backupNotifierProvider);
    // Lets the catch block check that the notifier still exists before asking it whether the
    // database was closed.
    QPointer<BackupNotifier> alive(notifier);
    // The notifier closes the program after a restore, whether or not this
    // screen is still shown; the screen only says so.
    try {
        auto restoring = notifier->importBackup(*picked);
        co_await std::move(restoring);
        if (!self)
            co_return;
        SnackBar::showSuccess(self, QStringLiteral("Restore complete! The app will now close. Please reopen it."),
                              true);
    } catch (...) {
        const QString reason = errorText(std::current_exception());
        // Past its checks the database is closed for good, whatever happened
        // to the file: the program cannot go on without it.
        const bool closed = alive && alive->databaseClosed();
        if (self) {
            // Example: reason "disk full" with the database closed gives "Import failed: disk
            // full. The app will now close. Please reopen it."; otherwise the reason follows as it
            // is.
            SnackBar::showError(self, closed ? QStringLiteral("Import failed: ") + asSentence(reason)
                                                   + QStringLiteral(" The app will now close. Please reopen it.")
                                             : QStringLiteral("Import failed: ") + reason);
        }
    }
}

} // namespace qv::ui
