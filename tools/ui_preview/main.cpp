// Developer tool: renders the themes, the shared controls and the root view
// into PNG files, so they can be looked at without a display.
//   ui_preview OUTPUT_FOLDER

#include "app/root_view.h"
#include "app/splash_screen.h"
#include "app/theme.h"
#include "core/state/container.h"
#include "screens/printer_settings_screen.h"
#include "screens/receipt_settings_screen.h"
#include "widgets/common_widgets.h"
#include "widgets/fonts.h"
#include "widgets/modal_overlay.h"
#include "widgets/navigator.h"
#include "widgets/snack_bar.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <iostream>

using namespace qv::ui;

namespace {

void pump(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

void save(QWidget *window, const QDir &out, const QString &name)
{
    pump(50);
    const QString path = out.filePath(name + ".png");
    window->grab().save(path);
    std::cout << path.toStdString() << "\n";
}

QWidget *formPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(16);
    auto *title = new QLabel("Shared controls");
    title->setFont(Fonts::head(22));
    layout->addWidget(title);

    auto *name = new AppInput("Customer name");
    layout->addWidget(name);
    auto *phone = new AppInput("Phone number");
    phone->setText("0917 555 0101");
    layout->addWidget(phone);
    auto *pin = new AppInput("PIN");
    pin->setObscureText(true);
    pin->setText("1234");
    pin->setValidator([](const QString &) { return std::optional<QString>("PIN must be 4 digits"); });
    pin->validate();
    layout->addWidget(pin);
    auto *notes = new AppInput("Notes");
    notes->setMaxLines(3);
    layout->addWidget(notes);

    auto *save = new PrimaryButton("Save Order");
    save->setOnPressed([] {});
    layout->addWidget(save);
    auto *busy = new PrimaryButton("Saving");
    busy->setOnPressed([] {});
    busy->setLoading(true);
    layout->addWidget(busy);
    auto *off = new PrimaryButton("Disabled");
    layout->addWidget(off);
    layout->addWidget(new SecondaryButton("Print Test Receipt", "print", [] {}));
    auto *plain = new QLineEdit;
    plain->setPlaceholderText("A plain themed field");
    layout->addWidget(plain);
    layout->addWidget(new EmptyState("Order not found", "inbox"), 1);
    return page;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir data;
    qputenv("QUORVANE_DATA_DIR", data.path().toUtf8());
    // Pictures only: no display needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
    QDir().mkpath(out.path());
    SnackBar::setDisplayDuration(std::chrono::milliseconds(60000));

    for (const bool dark : {false, true}) {
        const QString suffix = dark ? "-dark" : "-light";
        qv::state::ProviderContainer container;
        if (dark)
            container.notifier(qv::themeModeProvider)->setThemeMode(qv::ThemeMode::dark);
        else
            container.notifier(qv::themeModeProvider)->setThemeMode(qv::ThemeMode::light);

        QMainWindow window;
        window.resize(1000, 720);
        QuorvaneAppOptions options;
        options.splashHintDelay = std::chrono::milliseconds(10);
        auto *root = new QuorvaneApp(container, qv::firstScreenInputProvider, options, &window);
        window.setCentralWidget(root);
        window.show();
        pump(700);
        save(&window, out, "splash" + suffix);

        root->navigator()->home()->setFocus();
        // Leave the splash as a tap would.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(root->navigator()->home(), &press);
        QApplication::sendEvent(root->navigator()->home(), &release);
        save(&window, out, "first-screen" + suffix);

        root->navigator()->push(formPage());
        save(&window, out, "controls" + suffix);

        SnackBar::showSuccess(&window, "Order marked as completed");
        save(&window, out, "snackbar" + suffix);
        SnackBar::showError(&window, "Failed to save order: disk full", true);
        save(&window, out, "snackbar-floating" + suffix);

        root->navigator()->push(new ReceiptSettingsScreen(container));
        save(&window, out, "receipt-settings" + suffix);
        root->navigator()->push(new PrinterSettingsScreen(container));
        save(&window, out, "printer-settings" + suffix);
        root->navigator()->pop();
        root->navigator()->pop();

        auto task = confirmDialog(&window, "Restore from this file?", "This will overwrite ALL current data. Continue?");
        save(&window, out, "confirm" + suffix);
        ModalOverlay::current(&window)->dismiss();
        pump(50);
    }
    return 0;
}
