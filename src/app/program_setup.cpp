/*
 * Prepares the application object before any window opens: its names, a fixed English (United
 * States) default locale, the bundled fonts, and the wheel guard and plain-text label behaviours.
 */
#include "app/program_setup.h"

#include "widgets/desktop_behaviour.h"
#include "widgets/fonts.h"

#include <QApplication>
#include <QLocale>

namespace qv::ui {

void setUpProgramApplication(QApplication &app)
{
    QApplication::setApplicationName(QStringLiteral("Quorvane"));
    QApplication::setOrganizationName(QStringLiteral("Quorvane"));
    // The one supported locale, whatever the system's.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Fonts::ensureLoaded();
    installWheelGuard(&app);
    installPlainTextLabels(&app);
}

} // namespace qv::ui
