#include "app/program_setup.h"
#include "app/root_view.h"
#include "core/database/app_database.h"
#include "core/sync/sync_engine.h"
#include "widgets/style/theme.h"
#include "core/backend/backend_config.h"
#include "core/state/container.h"
#include "core/backend/supabase_client.h"
#include "providers/sync_provider.h"
#include "providers/database_provider.h"
#include "providers/file_share_provider.h"
#include "providers/first_screen_provider.h"
#include "providers/print_dialog_provider.h"
#include "providers/supabase_provider.h"
#include "services/printer_service.h"
#include "widgets/desktop_behaviour.h"
#include "widgets/first_paint.h"
#include "widgets/print_support.h"
#include "widgets/share_dialog.h"

#include <QApplication>
#include <QMainWindow>
#include <QScreen>
#include <QTimer>

#include <chrono>

namespace {

// A whole number of milliseconds from the environment, if set.
std::optional<int> envMilliseconds(const char *name)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    if (!ok || value < 0)
        return std::nullopt;
    return value;
}

} // namespace

int main(int argc, char *argv[])
{
    // Without TZ, every local-time conversion checks /etc/localtime again,
    // which makes reading dates from the database several times slower.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");

    // 1. The UI toolkit. A desktop window has no status bar to style.
    QApplication app(argc, argv);
    qv::ui::setUpProgramApplication(app);

    int exitCode = 0;
    {
        // 2. The hosted-backend client from the settings; it restores the
        // stored session as it is made. Without settings every backend call
        // fails at once and the program works on this computer only.
        // It outlives the container whose holders use it.
        qv::backend::SupabaseClient backendClient(qv::backend::BackendConfig::fromSettings());

        // 3. The root container of state holders, for the life of the
        // program; it outlives the window, whose screens listen to it.
        qv::state::ProviderContainer container;
        qv::useBackendClient(container, backendClient);
        // Prints go through the system's print dialog.
        qv::usePrintDialog(container, std::make_shared<qv::ui::SystemPrintDialog>());
        // Shared files go to the temporary folder, then to the desktop's
        // file dialog and clipboard.
        qv::useFileShare(container, std::make_shared<qv::ui::SystemFileShare>());

        // 4. The sync engine, started for nobody yet (each cloud sign-in
        // starts it again). Reading it also makes the database object.
        container.read(qv::syncEngineProvider)->init();

        // 5. The database object; its file opens at the first query.
        qv::db::AppDatabase *database = container.read(qv::databaseProvider);

        // 6. The printer service.
        qv::PrinterService printer(database);
        printer.autoConnect();

        // 7. The UI with the root view; its first watch of the sign-in state
        // starts restoring the session while the splash shows.
        qv::ui::QuorvaneAppOptions options;
        if (const auto splashMs = envMilliseconds("QUORVANE_SPLASH_MS"))
            options.splashHintDelay = std::chrono::milliseconds(*splashMs);

        QMainWindow window;
        window.setWindowTitle(QStringLiteral("Quorvane"));
        window.setMinimumSize(360, 480);
        window.setCentralWidget(new qv::ui::QuorvaneApp(container, qv::firstScreenInputProvider, options, &window));
        // 1200 × 800 where the screen has room, else the room it has.
        const QScreen *screen = QGuiApplication::primaryScreen();
        window.resize(qv::ui::fittedWindowSize(QSize(1200, 800), screen ? screen->availableSize() : QSize(),
                                               window.minimumSize()));
        window.show();

        // For smoke runs: close the window after a while.
        if (const auto quitMs = envMilliseconds("QUORVANE_QUIT_AFTER_MS"))
            QTimer::singleShot(*quitMs, &window, &QMainWindow::close);
        // For start-up measures: say when the first picture is drawn, and close.
        if (qEnvironmentVariableIsSet("QUORVANE_QUIT_AFTER_FIRST_PAINT"))
            new qv::ui::FirstPaintExit(&window);

        exitCode = app.exec();
    }
    return exitCode;
}
