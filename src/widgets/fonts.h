#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace qv::ui {

// The bundled font families: "Head" for titles, headings and main buttons,
// "Sub" for body text, labels and fields, and the Material icon font.
class Fonts {
public:
    static inline const QString headFamily = QStringLiteral("Head");
    static inline const QString subFamily = QStringLiteral("Sub");
    static inline const QString iconFamily = QStringLiteral("Material Icons");

    // Registers the bundled files once and maps "Head" and "Sub" to them.
    // Safe to call any number of times; needs a QGuiApplication.
    static void ensureLoaded();

    static QFont head(qreal pixelSize, QFont::Weight weight = QFont::Bold);
    static QFont sub(qreal pixelSize, QFont::Weight weight = QFont::Normal);
    static QFont icons(qreal pixelSize);
};

// A Material icon by its ligature name ("check_circle", "touch_app",
// "inbox", "print", ...), drawn in one colour.
QPixmap materialIconPixmap(const QString &name, const QColor &color, int size, qreal devicePixelRatio = 1.0);
QIcon materialIcon(const QString &name, const QColor &color, int size = 24);

} // namespace qv::ui
