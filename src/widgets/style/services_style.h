#pragma once

#include <QString>

// Style rules of the price list: its side panel, summary, chips, cards,
// footer, and the service sheet (which carries them on its own root).
namespace qv::ui::services_style {

QString servicesStyleSheet(bool dark);

} // namespace qv::ui::services_style
