/*
 * Describes the printer_settings and devices tables as local only, each without extra indexes.
 */
#include "core/database/tables/printer_devices.h"

namespace qv::db {
QV_DEFINE_TABLE_DESCRIPTION(PrinterSetting, detail::PrinterSettingsCompanion, "printer_settings", QV_PRINTER_SETTINGS_COLUMNS,
                     localOnly())
QV_DEFINE_TABLE_DESCRIPTION(Device, detail::DevicesCompanion, "devices", QV_DEVICES_COLUMNS, localOnly())
}
