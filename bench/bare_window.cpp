// The floor of a cold start: the least a Qt Widgets program shows, an
// application and one label as its own window, which says "first paint" on
// its standard output when it first draws and closes. bench_startup
// launches it in turn with the program. It links Qt Widgets alone, so what
// it loads is what any Qt window loads.
#include "widgets/first_paint.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("Quorvane"));
    label.resize(1200, 800);
    label.show();
    new qv::ui::FirstPaintExit(&label);
    return app.exec();
}
