// The floor of a cold start: a Qt Widgets program and nothing else (an
// application, a window with a label), which says "first paint" on its
// standard output when it first draws and closes. bench_startup launches it
// beside the program. It links Qt Widgets alone, so what it loads is what
// any Qt window loads.
#include "widgets/first_paint.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setCentralWidget(new QLabel(QStringLiteral("Quorvane")));
    window.resize(1200, 800);
    window.show();
    new qv::ui::FirstPaintExit(&window);
    return app.exec();
}
