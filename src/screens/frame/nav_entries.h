#pragma once

#include "core/constants/enums.h"
#include "core/state/container.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

namespace qv::ui {

// Roles as bits, so an entry names who sees it in one field.
namespace roles {
inline constexpr unsigned owner = 1u << 0;
inline constexpr unsigned manager = 1u << 1;
inline constexpr unsigned cashier = 1u << 2;
inline constexpr unsigned staff = 1u << 3;
inline constexpr unsigned delivery = 1u << 4;
inline constexpr unsigned administrators = owner | manager;
inline constexpr unsigned everyone = owner | manager | cashier | staff | delivery;
inline constexpr unsigned notDelivery = everyone & ~delivery;
} // namespace roles

unsigned roleBit(UserRole role);
// The role of a sign-in state's role text: staff when it is empty or names
// no role.
UserRole roleOf(const QString &roleText);

// Where an entry shows.
enum class NavSurface {
    tab,      // the frame's tabs: the top of the sidebar and the bottom bar
    sidebar,  // the sidebar's secondary screens, shown inside the frame
    more,     // the More menu's tiles, pushed as pages
    settings, // the settings menu's entries, pushed as pages
};

// One navigation entry. Each surface has its own rows, since titles and
// roles differ between them.
struct NavEntry {
    NavSurface surface = NavSurface::tab;
    QString title;
    QString icon;     // Material icon name
    unsigned roles = roles::everyone;
    int tab = -1;     // tab entries: the frame's index
    QString screen;   // the screen it opens (see makeScreen); empty for a tab
    QString subtitle; // More tiles
    QString accent;   // More tiles and settings entries: an accent name
    QString section;  // More tiles
    bool openDeliveriesBadge = false;
};

// Every row of every surface, in display order.
const std::vector<NavEntry> &navEntries();
// The rows of one surface that a role sees, in display order.
std::vector<NavEntry> navEntries(NavSurface surface, UserRole role);

// How a screen is shown: in the frame's body, or as a full page with a
// back arrow.
enum class ScreenMode { body, page };

// The display title of a screen ("Branch Management" for
// "BranchManagementScreen").
QString screenTitle(const QString &screen);
// Whether a screen of that name exists (every entry's screen does).
bool hasScreen(const QString &screen);
// Makes a screen by its name; nullptr for a name that is no screen. Give
// it the widget it will be shown in (the navigator for a page): a screen
// built elsewhere has its whole style worked out again when it moves there,
// the styling being about a third of the time a screen takes to open.
QWidget *makeScreen(const QString &screen, state::ProviderContainer &container, ScreenMode mode,
                    QWidget *parent = nullptr);
// Pushes a screen as a full page over the window of `context`.
void pushScreen(QWidget *context, const QString &screen, state::ProviderContainer &container);

} // namespace qv::ui
