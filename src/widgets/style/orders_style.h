#pragma once

#include <QString>

// Style rules of the order list, its cards, its actions sheet and dialogs,
// and the order search, for one theme; set on the list's and the search's
// roots and on the sheet and dialogs (`useScreenStyle`). The cards' accents
// follow the status colours.
namespace qv::ui::orders_style {

QString ordersStyleSheet(bool dark);

} // namespace qv::ui::orders_style
