#pragma once

#include "core/database/record.h"

namespace qv::db {

// Two tables that only stand in the schema: nothing reads or writes them.
#define QV_PRINTER_SETTINGS_COLUMNS(X)                                       \
    X(id, "id", Text, NotNull, uuid(), "")                                   \
    X(businessId, "business_id", Text, Null, none(), "")                     \
    X(deviceId, "device_id", Text, NotNull, none(), "")                      \
    X(deviceName, "device_name", Text, Null, none(), "")                     \
    X(deviceAddress, "device_address", Text, Null, none(), "")              \
    X(paperWidth, "paper_width", Text, NotNull, literal("58mm"), "")         \
    X(isConnected, "is_connected", Boolean, NotNull, literal(false), "")

#define QV_DEVICES_COLUMNS(X)                                                \
    X(id, "id", Text, NotNull, uuid(), "")                                   \
    X(businessId, "business_id", Text, NotNull, none(), "")                  \
    X(deviceId, "device_id", Text, NotNull, none(), "UNIQUE")                \
    X(deviceName, "device_name", Text, NotNull, none(), "")                  \
    X(platform, "platform", Text, NotNull, none(), "")                       \
    X(lastSeenAt, "last_seen_at", DateTime, NotNull, now(), "")              \
    X(createdAt, "created_at", DateTime, NotNull, now(), "")

struct PrinterSetting;
struct Device;

// The record machinery pairs every row record with a partial-update record.
// These two tables are never written, so theirs stay out of the way here.
namespace detail {
struct PrinterSettingsCompanion {
    QV_COMPANION_MEMBERS(PrinterSettingsCompanion, PrinterSetting, QV_PRINTER_SETTINGS_COLUMNS, true)
};
struct DevicesCompanion {
    QV_COMPANION_MEMBERS(DevicesCompanion, Device, QV_DEVICES_COLUMNS, true)
};
} // namespace detail

struct PrinterSetting {
    QV_ROW_MEMBERS(PrinterSetting, detail::PrinterSettingsCompanion, QV_PRINTER_SETTINGS_COLUMNS)
};

struct Device {
    QV_ROW_MEMBERS(Device, detail::DevicesCompanion, QV_DEVICES_COLUMNS)
};

QV_DECLARE_TABLE(PrinterSettingsTable, PrinterSetting, QV_PRINTER_SETTINGS_COLUMNS)
QV_DECLARE_TABLE(DevicesTable, Device, QV_DEVICES_COLUMNS)

} // namespace qv::db
