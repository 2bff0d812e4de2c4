#pragma once

#include <QColor>
#include <QString>

// Colours and style rules of the main frame and the screens around it (the
// More and settings menus, My account, the branch gate). Screens take every
// colour from here and select their rules by object name or property.
namespace qv::ui::frame {

// Accents named by the screens (Material shades).
inline constexpr QRgb brand = 0xFF4A90D9;
inline constexpr QRgb redAccent = 0xFFFF5252;
inline constexpr QRgb red = 0xFFF44336;
inline constexpr QRgb green = 0xFF4CAF50;
inline constexpr QRgb deepOrange = 0xFFFF5722;
inline constexpr QRgb orange = 0xFFFF9800;
inline constexpr QRgb indigo = 0xFF3F51B5;
inline constexpr QRgb teal = 0xFF009688;
inline constexpr QRgb lightBlue = 0xFF03A9F4;
inline constexpr QRgb deepPurple = 0xFF673AB7;
inline constexpr QRgb blue = 0xFF2196F3;
inline constexpr QRgb purple = 0xFF9C27B0;
inline constexpr QRgb blueGrey = 0xFF607D8B;
inline constexpr QRgb brown = 0xFF795548;
inline constexpr QRgb grey = 0xFF9E9E9E;
inline constexpr QRgb reportsStart = 0xFF0B8A8F;
inline constexpr QRgb reportsEnd = 0xFF12B5B0;

// The colours a screen paints with in one theme.
struct FrameColors {
    QColor brand;
    QColor card;
    QColor surface;
    QColor text;
    QColor hint;
    QColor muted;    // unselected navigation entries
    QColor disabled; // the restriction card's lock
    QColor divider;
    QColor white;
};

FrameColors frameColors(bool dark);

// The style rules of these screens for one theme, appended to the
// application's style sheet.
QString frameStyleSheet(bool dark);

} // namespace qv::ui::frame

namespace qv::ui::frame {
// An accent by its name ("deepOrange", "teal", ...); the brand colour for an
// unknown name.
QColor accent(const QString &name);
} // namespace qv::ui::frame
