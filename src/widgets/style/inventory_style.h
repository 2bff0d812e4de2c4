#pragma once

#include <QString>

// Style rules of the stock screens: the list's figures and tiles, the item
// details, and the item, adjust and photo sheets (which carry them on their
// own roots).
namespace qv::ui::inventory_style {

QString inventoryStyleSheet(bool dark);

} // namespace qv::ui::inventory_style
