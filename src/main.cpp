#include "app/root_view.h"
#include "app/theme.h"
#include "core/state/container.h"
#include "widgets/fonts.h"

#include <QApplication>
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
    // 1. The UI toolkit. (A desktop window has no status bar to style.)
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvane"));
    QApplication::setOrganizationName(QStringLiteral("Quorvane"));
    qv::ui::Fonts::ensureLoaded();

    // 2. The hosted-backend client is initialised here, before the container.

    // 3. The root container of state holders, for the life of the program.
    qv::state::ProviderContainer container;

    // 4-6. The sync engine, the database object and the printer service are
    // read from the container here.

    // 7. The UI with the root view.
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
