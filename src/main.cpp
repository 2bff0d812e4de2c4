#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvane"));
    QApplication::setOrganizationName(QStringLiteral("Quorvane"));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Quorvane"));
    window.setCentralWidget(new QLabel(QStringLiteral("Quorvane"), &window));
    window.resize(1200, 800);
    window.show();
    return app.exec();
}
