/*
 * Declares the shop profile table, its companion with an insert form, and its row record, all
 * expanded from one column list. Besides the shop's name, contact details and receipt texts, a row
 * holds currency and tax settings. It also holds two payment QR image paths with their numbers,
 * the receipt section switches, timestamps, and the soft-delete flag that readers skip.
 */
#pragma once

#include "core/database/record.h"

namespace qv::db {

// The shop profile: one row per business in practice (readers take the first
// row that is not soft-deleted; nothing in the table enforces one row).
// The 14 show_* switches turn the sections of the printed receipt on or off.
#define QV_SHOP_SETTINGS_COLUMNS(X)                                                        \
    X(id, "id", Text, NotNull, uuid(), "")                                                 \
    X(businessId, "business_id", Text, NotNull, none(), "")                                \
    X(shopName, "shop_name", Text, NotNull, literal("My Laundry Shop"), "")                \
    X(address, "address", Text, Null, none(), "")                                          \
    X(phone, "phone", Text, Null, none(), "")                                              \
    X(email, "email", Text, Null, none(), "")                                              \
    X(logoPath, "logo_path", Text, Null, none(), "")                                       \
    X(receiptHeader, "receipt_header", Text, Null, none(), "")                             \
    X(receiptFooter, "receipt_footer", Text, NotNull, literal("Thank you for your business!"), "") \
    X(businessHours, "business_hours", Text, Null, none(), "")                             \
    X(currency, "currency", Text, NotNull, literal("PHP"), "")                             \
    X(currencySymbol, "currency_symbol", Text, NotNull, literal("₱"), "")                  \
    X(taxEnabled, "tax_enabled", Boolean, NotNull, literal(false), "")                     \
    X(taxRate, "tax_rate", Real, NotNull, literal(0.0), "")                                \
    X(gcashQrPath, "gcash_qr_path", Text, Null, none(), "")                                \
    X(mayaQrPath, "maya_qr_path", Text, Null, none(), "")                                  \
    X(gcashNumber, "gcash_number", Text, Null, none(), "")                                 \
    X(mayaNumber, "maya_number", Text, Null, none(), "")                                   \
    X(showLogo, "show_logo", Boolean, NotNull, literal(true), "")                          \
    X(showShopName, "show_shop_name", Boolean, NotNull, literal(true), "")                 \
    X(showContact, "show_contact", Boolean, NotNull, literal(true), "")                    \
    X(showAddress, "show_address", Boolean, NotNull, literal(true), "")                    \
    X(showService, "show_service", Boolean, NotNull, literal(true), "")                    \
    X(showDate, "show_date", Boolean, NotNull, literal(true), "")                          \
    X(showType, "show_type", Boolean, NotNull, literal(true), "")                          \
    X(showLaundryItems, "show_laundry_items", Boolean, NotNull, literal(true), "")         \
    X(showAddOns, "show_add_ons", Boolean, NotNull, literal(true), "")                     \
    X(showSubtotal, "show_subtotal", Boolean, NotNull, literal(true), "")                  \
    X(showTotal, "show_total", Boolean, NotNull, literal(true), "")                        \
    X(showPaid, "show_paid", Boolean, NotNull, literal(true), "")                          \
    X(showBalance, "show_balance", Boolean, NotNull, literal(true), "")                    \
    X(showClaimStub, "show_claim_stub", Boolean, NotNull, literal(true), "")               \
    X(createdAt, "created_at", DateTime, NotNull, now(), "")                               \
    X(updatedAt, "updated_at", DateTime, NotNull, now(), "")                               \
    X(syncStatus, "sync_status", Text, NotNull, literal(codes::syncStatus::pending), "")   \
    X(isDeleted, "is_deleted", Boolean, NotNull, literal(false), "")

struct ShopSetting;

// Like every companion, this is the partial-update record for its table. A settings change sets
// only the members it alters, such as one show_* switch, and leaves the rest unset.
struct ShopSettingsCompanion {
    QV_COMPANION_MEMBERS(ShopSettingsCompanion, ShopSetting, QV_SHOP_SETTINGS_COLUMNS, true)

    static ShopSettingsCompanion insert(QString businessId)
    {
        // Only business_id is needed, because every other column is nullable or has a default. A
        // new profile reads "My Laundry Shop" with the stock footer, currency PHP with its symbol,
        // tax off at rate 0.0, every receipt section shown, and is_deleted false.
        ShopSettingsCompanion c;
        c.businessId = std::move(businessId);
        return c;
    }
};

// The row as read back. The created_at and updated_at columns default to now only at insert; the
// schema does not refresh them on update.
struct ShopSetting {
    QV_ROW_MEMBERS(ShopSetting, ShopSettingsCompanion, QV_SHOP_SETTINGS_COLUMNS)
};

// Declared from the same column list, so a column added to the list reaches the companion, the row
// and the table together.
QV_DECLARE_TABLE(ShopSettingsTable, ShopSetting, QV_SHOP_SETTINGS_COLUMNS)

} // namespace qv::db
