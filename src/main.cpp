#include "app/root_view.h"
#include "app/theme.h"
#include "core/state/container.h"
#include "widgets/fonts.h"

#include <QApplication>
#include <QLocale>
#include <QMainWindow>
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

    // Start-up order: the UI toolkit, the hosted-backend client (with its
    // stored session), the root container, the sync engine, the database
    // object, the printer service, then the UI. The backend client, the sync
    // engine, the database and the printer service are not part of the
    // program yet. A desktop window has no status bar to style.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvane"));
    QApplication::setOrganizationName(QStringLiteral("Quorvane"));
    // The one supported locale, whatever the system's.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    qv::ui::Fonts::ensureLoaded();

    // The root container of state holders, for the life of the program; it
    // outlives the window, whose screens listen to it.
    qv::state::ProviderContainer container;

    qv::ui::QuorvaneAppOptions options;
    if (const auto splashMs = envMilliseconds("QUORVANE_SPLASH_MS"))
        options.splashHintDelay = std::chrono::milliseconds(*splashMs);

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Quorvane"));
    window.setMinimumSize(360, 480);
    window.setCentralWidget(new qv::ui::QuorvaneApp(container, qv::firstScreenInputProvider, options, &window));
    window.resize(1200, 800);
    window.show();

    // For smoke runs: close the window after a while.
    if (const auto quitMs = envMilliseconds("QUORVANE_QUIT_AFTER_MS"))
        QTimer::singleShot(*quitMs, &window, &QMainWindow::close);

    return app.exec();
}
