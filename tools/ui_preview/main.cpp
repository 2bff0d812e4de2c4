// Developer tool: renders the themes, the shared controls, the root view and
// the sign-in screens and dialogs into PNG files, so they can be looked at
// without a display.
//   ui_preview OUTPUT_FOLDER

#include "app/root_view.h"
#include "providers/theme_provider.h"
#include "app/splash_screen.h"
#include "widgets/style/theme.h"
#include "core/database/app_database.h"
#include "core/state/container.h"
#include "providers/database_provider.h"
#include "providers/theme_provider.h"
#include "screens/orders/qr_scanner_screen.h"
#include "screens/signin/setup_screen.h"
#include "screens/receipts/printer_settings_screen.h"
#include "screens/receipts/receipt_settings_screen.h"
#include "widgets/common_widgets.h"
#include "widgets/fonts.h"
#include "widgets/modal_overlay.h"
#include "widgets/navigator.h"
#include "widgets/snack_bar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QTabWidget>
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

// Keeps running the event loop for about ms milliseconds so layouts, timers and animations settle.
// Each processEvents call spends at most 10 ms on events.
void pump(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Every picture first waits 50 ms for pending paints. grab renders the widget into a pixmap
// without a screen, and the path is printed to stdout so a caller can collect the files.
void save(QWidget *window, const QDir &out, const QString &name)
{
    pump(50);
    const QString path = out.filePath(name + ".png");
    window->grab().save(path);
    std::cout << path.toStdString() << "\n";
}

// Builds a page that shows each shared control in several states: empty, filled, obscured with a
// failing message, multi-line, and buttons with a handler, loading, and without a press handler.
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
    // The validator always returns an error, and validate() runs right away so the message appears
    // in the picture without any typing.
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
    // Stretch factor 1 gives the empty state the page's spare height.
    layout->addWidget(new EmptyState("Order not found", "inbox"), 1);
    return page;
}

// Awaits the task and then sets *done, even when the task throws (the message goes to stderr
// instead). This lets a caller spin the event loop until done turns true.
template <typename T>
QCoro::Task<> finish(QCoro::Task<T> task, bool *done)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &e) {
        std::cerr << e.what() << "\n";
    }
    *done = true;
}

// Sends a left-button press and then a release at (10, 10) directly to the widget, without any
// hit-testing by the window.
void tap(QWidget *widget)
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
}

// Searches the dialog shown over the window first, so a control in an open dialog wins over a
// same-named one behind it. Otherwise it prefers a visible match, then any match, and returns null
// when there is none.
template <typename T = QWidget>
T *findIn(QWidget *window, const char *name)
{
    if (ModalOverlay *overlay = ModalOverlay::current(window))
        if (T *inDialog = overlay->findChild<T *>(name))
            return inDialog;
    const QList<T *> all = window->findChildren<T *>(name);
    for (T *widget : all)
        if (widget->isVisible())
            return widget;
    return all.isEmpty() ? nullptr : all.front();
}

// A missing button is reported on stderr and the run goes on; the 100 ms wait gives the click time
// to take effect.
void press(QWidget *window, const char *name)
{
    if (auto *button = findIn<QAbstractButton>(window, name))
        button->click();
    else
        std::cerr << "no button " << name << "\n";
    pump(100);
}

// A missing input is skipped without a message.
void fill(QWidget *window, const char *name, const QString &text)
{
    if (auto *input = findIn<AppInput>(window, name))
        input->setText(text);
}

// The window at each width (and 360 x 600 when asked), one file each.
void saveSizes(QMainWindow &window, const QDir &out, const QString &name, bool smallest = false)
{
    // Files are named like "name-1280x800".
    QList<QSize> sizes = {{1280, 800}, {500, 800}};
    if (smallest)
        sizes.append({360, 600});
    for (const QSize &size : sizes) {
        window.resize(size);
        pump(120);
        save(&window, out, QStringLiteral("%1-%2x%3").arg(name).arg(size.width()).arg(size.height()));
    }
    // Goes back to the default size so the next step starts from the same layout.
    window.resize(1280, 800);
    pump(50);
}

// The theme is set before the root view is built, and the splash hint is cut to 10 ms. The tap on
// the home screen after 300 ms leaves the splash, and the 600 ms wait lets the first screen
// settle. The root is parented to the window, which deletes it.
QuorvaneApp *openApp(qv::state::ProviderContainer &container, QMainWindow &window, bool dark)
{
    container.notifier(qv::themeModeProvider)->setThemeMode(dark ? qv::ThemeMode::dark : qv::ThemeMode::light);
    QuorvaneAppOptions options;
    options.splashHintDelay = std::chrono::milliseconds(10);
    auto *root = new QuorvaneApp(container, qv::firstScreenInputProvider, options, &window);
    window.setCentralWidget(root);
    window.resize(1280, 800);
    window.show();
    pump(300);
    tap(root->navigator()->home());
    pump(600);
    return root;
}

// The cloud sign-in, the offline setup, the business account form and the
// scanner, over an empty database and no backend settings.
void renderCloudSide(const QDir &out, const QString &suffix, bool dark)
{
    qv::state::ProviderContainer container;
    QMainWindow window;
    QuorvaneApp *root = openApp(container, window, dark);
    saveSizes(window, out, "signin-business" + suffix, true);
    // Tab 1 is picked for the employee form, and then tab 0 again for the business form.
    findIn<QTabWidget>(&window, "signInTabs")->setCurrentIndex(1);
    fill(&window, "employeeBusinessIdInput", "QV-1042");
    fill(&window, "employeeEmailInput", "ben@example.com");
    saveSizes(window, out, "signin-employee" + suffix, true);
    findIn<QTabWidget>(&window, "signInTabs")->setCurrentIndex(0);
    fill(&window, "businessEmailInput", "ana@example.com");
    fill(&window, "businessPasswordInput", "secret");
    // With the backend variables cleared by main, each press of login is saved as a signin-error
    // picture at that size. The snack bar is dismissed after each picture so the next size starts
    // without it.
    for (const QSize size : {QSize(1280, 800), QSize(500, 800), QSize(360, 600)}) {
        window.resize(size);
        pump(100);
        press(&window, "businessLoginButton");
        save(&window, out, QStringLiteral("signin-error%1-%2x%3").arg(suffix).arg(size.width()).arg(size.height()));
        if (SnackBar *bar = SnackBar::current(&window))
            bar->dismiss();
    }
    window.resize(1280, 800);

    root->navigator()->push(new SetupScreen(container, QStringLiteral("preview")));
    pump(100);
    saveSizes(window, out, "setup" + suffix);
    fill(&window, "shopNameInput", "Suds & Bubbles Laundry");
    // A three-character PIN containing a letter, followed by save, produces the setup-errors
    // pictures.
    fill(&window, "pinInput", "12a");
    press(&window, "saveButton");
    saveSizes(window, out, "setup-errors" + suffix);
    root->navigator()->popToHome();
    pump(100);

    root->navigator()->push(new RegisterBusinessScreen(container));
    pump(100);
    saveSizes(window, out, "register" + suffix);
    fill(&window, "businessNameInput", "Suds & Bubbles Laundry");
    fill(&window, "emailInput", "no-at-sign");
    for (const QSize size : {QSize(1280, 800), QSize(500, 800)}) {
        window.resize(size);
        pump(100);
        press(&window, "createAccountSubmit");
        save(&window, out, QStringLiteral("register-errors%1-%2x%3").arg(suffix).arg(size.width()).arg(size.height()));
        if (SnackBar *bar = SnackBar::current(&window))
            bar->dismiss();
    }
    window.resize(1280, 800);
    root->navigator()->popToHome();
    pump(100);

    // Installs a platform with no cameras and a file chooser that returns an empty path, so no
    // real camera or dialog is used. The previous platform is restored once the pictures are
    // taken.
    QrScannerPlatform platform;
    platform.videoInputs = [] { return QList<QCameraDevice>{}; };
    platform.chooseImageFile = [](QWidget *) { return QString(); };
    const QrScannerPlatform previous = QrScannerScreen::setPlatform(platform);
    root->navigator()->push(new QrScannerScreen(true));
    pump(100);
    saveSizes(window, out, "scanner" + suffix);
    QrScannerScreen::setPlatform(previous);
    root->navigator()->popToHome();
    pump(50);
}

// The PIN sign-in of a shop with three people (one with a long name), the
// PIN pad and the switch warning.
void renderOfflineSide(const QDir &out, const QString &suffix, bool dark)
{
    qv::state::ProviderContainer container;
    // Three people are inserted through the database before the app opens, so the PIN chooser has
    // cards to list; one has a long name and one an empty name.
    qv::db::AppDatabase *database = container.read(qv::databaseProvider);
    const struct {
        const char *name;
        const char *email;
        const char *role;
        const char *pin;
    } people[] = {
        {"Maria Cruz", "0917 555 0101", "owner", "1234"},
        {"Bartholomew Alexander Montgomery-Villanueva", "bart@x", "cashier", "5678"},
        {"", "nameless@x", "staff", "0000"},
    };
    for (const auto &person : people) {
        auto user = qv::db::UsersCompanion::insert(person.name, person.email, person.role);
        user.businessId = QStringLiteral("preview-shop");
        user.pinCode = QString::fromLatin1(person.pin);
        // Each insert is driven to completion by spinning the event loop until finish sets done.
        // This way every row exists before the next insert and before openApp.
        bool done = false;
        finish(database->insert(user), &done);
        while (!done)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    QMainWindow window;
    openApp(container, window, dark);
    pump(300);
    saveSizes(window, out, "pin-chooser" + suffix, true);
    // Every card shares the object name profileCard, so the long-named person's card is found by
    // its tooltip; if none matches, nothing is clicked.
    QAbstractButton *longName = nullptr;
    for (QAbstractButton *card : window.findChildren<QAbstractButton *>("profileCard"))
        if (card->toolTip().startsWith("Bartholomew"))
            longName = card;
    if (longName)
        longName->click();
    pump(100);
    // Two digits are typed so the pad is shown part-filled.
    press(&window, "pinKey1");
    press(&window, "pinKey2");
    saveSizes(window, out, "pin-pad" + suffix, true);
    press(&window, "changeUserButton");
    press(&window, "switchToCloudButton");
    pump(300);
    saveSizes(window, out, "switch-dialog" + suffix);
    // Ticking the risk box produces the second dialog picture; the dialog is then dismissed rather
    // than confirmed.
    if (auto *check = findIn<QCheckBox>(&window, "switchRiskCheck"))
        check->click();
    saveSizes(window, out, "switch-dialog-ticked" + suffix);
    if (ModalOverlay *overlay = ModalOverlay::current(&window))
        overlay->dismiss();
    pump(100);
}

} // namespace

int main(int argc, char **argv)
{
    // The folder is removed when data goes out of scope at the end of main, together with every
    // database written under it. The variable is set before QApplication is built.
    QTemporaryDir data;
    qputenv("QUORVANE_DATA_DIR", data.path().toUtf8());
    // Pictures only: no display needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // With no argument, the pictures go to the current folder.
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
    QDir().mkpath(out.path());
    // Snack bars stay up for a minute, long enough for every picture that should show one.
    SnackBar::setDisplayDuration(std::chrono::milliseconds(60000));

    // First pass: one window per theme over the shared data folder, covering the splash, first
    // screen, controls, snack bars, the two settings screens and a confirm dialog.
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
        // Waits 700 ms, with the 10 ms hint delay already passed, before the splash picture.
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

        // The success and error snack bars are saved one after the other; the error call with its
        // extra true argument gives the floating picture.
        SnackBar::showSuccess(&window, "Order marked as completed");
        save(&window, out, "snackbar" + suffix);
        SnackBar::showError(&window, "Failed to save order: disk full", true);
        save(&window, out, "snackbar-floating" + suffix);

        root->navigator()->push(new ReceiptSettingsScreen(container));
        save(&window, out, "receipt-settings" + suffix);
        root->navigator()->push(new PrinterSettingsScreen(container));
        save(&window, out, "printer-settings" + suffix);
        // Both settings screens are popped so the dialog opens over the controls page.
        root->navigator()->pop();
        root->navigator()->pop();

        // The dialog's task is kept but not awaited; the picture is taken while the dialog is
        // open, and the overlay is then dismissed.
        auto task = confirmDialog(&window, "Restore from this file?", "This will overwrite ALL current data. Continue?");
        save(&window, out, "confirm" + suffix);
        ModalOverlay::current(&window)->dismiss();
        pump(50);
    }
    // The sign-in screens, each theme over a database of its own.
    for (const bool dark : {false, true}) {
        const QString suffix = dark ? "-dark" : "-light";
        for (const QString &side : {QStringLiteral("cloud"), QStringLiteral("offline")}) {
            // Each theme and side gets a data folder of its own, and the backend variables are
            // cleared before its container is built. Every run therefore starts from an empty
            // database with no backend settings.
            const QString folder = data.filePath(side + suffix);
            QDir().mkpath(folder);
            qputenv("QUORVANE_DATA_DIR", folder.toUtf8());
            qunsetenv("QUORVANE_BACKEND_URL");
            qunsetenv("QUORVANE_BACKEND_KEY");
            if (side == QLatin1String("cloud"))
                renderCloudSide(out, suffix, dark);
            else
                renderOfflineSide(out, suffix, dark);
        }
    }
    return 0;
}
