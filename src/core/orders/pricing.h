#pragma once

// The figures, checks and lines of an order being rung up, computed afresh
// from what the new-order form holds. Nothing here touches a widget or the
// database, so every figure can be checked on its own.
//
// Amounts are whole centavos. Weights are read into whole milligrams so the
// per-kilogram figures come out exact: each figure is rounded once, to the
// nearest centavo, halves away from zero.

#include "core/constants/codes.h"
#include "core/database/tables/inventory.h"
#include "core/database/tables/shop_services.h"
#include "core/database/tables/shop_settings.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>
#include <utility>
#include <vector>

namespace qv::orders {

inline constexpr qint64 kMilligramsPerKg = 1'000'000;

// What the pricing needs of a service of the price list.
struct PricedService {
    QString id;
    QString name;
    // Centavos; per kilogram for "per_kg".
    qint64 price = 0;
    // "per_kg", "per_load", "per_item" or "fixed"; any other prices at 0.
    QString pricingType;
    qint64 minCharge = 0;
    // Kilograms.
    double minWeight = 0.0;

    static PricedService from(const db::ShopService &service);
    bool isPerKg() const { return pricingType == codes::pricingType::perKg; }
};

// What the pricing needs of an add-on: a stock item or one typed at the counter.
struct PricedAddOn {
    QString id;
    QString name;
    qint64 sellingPrice = 0;

    static PricedAddOn from(const db::InventoryItem &item);
};

// Add-ons made at the counter carry this id prefix and no stock link.
bool isCustomAddOnId(const QString &id);

// Chosen ids with whole quantities, in the order first chosen. A quantity
// below 1 removes the entry; changing a kept entry keeps its place.
class ChosenQuantities {
public:
    void set(const QString &id, qint64 quantity);
    void remove(const QString &id) { set(id, 0); }
    // 0 when not chosen.
    qint64 quantity(const QString &id) const;
    bool contains(const QString &id) const { return quantity(id) > 0; }
    bool isEmpty() const { return _entries.empty(); }
    int count() const { return int(_entries.size()); }
    const std::vector<std::pair<QString, qint64>> &entries() const { return _entries; }

    friend bool operator==(const ChosenQuantities &, const ChosenQuantities &) = default;

private:
    std::vector<std::pair<QString, qint64>> _entries;
};

struct WeightLine {
    // Kilograms as typed.
    QString weight;
    // Value name of a laundry category.
    QString category;
};

// The form's fields that prices and checks read, texts as typed.
struct OrderInputs {
    std::vector<PricedService> services;
    ChosenQuantities selectedServices;
    std::vector<WeightLine> weightLines;
    std::vector<PricedAddOn> addOnItems;
    ChosenQuantities selectedAddOns;
    // "walkin", "pickup" or "delivery".
    QString orderType = codes::orderType::walkin;
    QString deliveryFee;
    QString discount;
    // "fixed" or "percent".
    QString discountType = codes::discountType::fixed;
    QString adjustment;
    QString amountReceived;
    QString bags;
    QString customerName;
    QString address;
    // Percent; 0 without shop settings or with tax switched off.
    double taxRate = 0.0;
};

// The tax rate that applies: the settings' rate when there are settings
// and tax is switched on, else 0.
double effectiveTaxRate(const std::optional<db::ShopSetting> &settings);

struct OrderFigures {
    qint64 totalWeightMg = 0;
    qint64 servicesTotal = 0;
    qint64 addOnTotal = 0;
    qint64 deliveryFee = 0;
    qint64 subtotal = 0;
    qint64 discountAmount = 0;
    qint64 manualAdjustment = 0;
    qint64 taxAmount = 0;
    qint64 total = 0;
    qint64 paid = 0;
    qint64 balance = 0;
    qint64 change = 0;

    double totalWeightKg() const { return double(totalWeightMg) / double(kMilligramsPerKg); }
};

OrderFigures priceOrder(const OrderInputs &inputs);

// The message of the first check the order fails, or nothing when it may
// go on to payment.
std::optional<QString> firstFailedCheck(const OrderInputs &inputs);

// The lines handed to order creation: weight lines ("weight" in real kg,
// "category", "pricePerKg", "subtotal"), service lines ("name", "price",
// "pricingType", "quantity", "subtotal") and add-on lines ("name", "price",
// "qty", "inventoryItemId", null for a custom add-on).
struct OrderLines {
    QList<QVariantMap> items;
    QList<QVariantMap> services;
    QList<QVariantMap> addOns;
};

OrderLines buildOrderLines(const OrderInputs &inputs);

// --- The single rules, for the form and for tests --------------------------

// A typed weight in whole milligrams, halves away from zero. Blanks around
// the number are allowed; text that is no number, not finite, or too large
// to hold counts as 0.
qint64 readWeightMg(const QString &text);

// A money text that may be negative: a minus sign before the first digit
// makes it so ("-50", "₱-1.50", "-₱50"); the rest is read as MoneyUtils
// reads money.
qint64 readSignedMoney(const QString &text);

// The most a quantity box takes (a service's, an add-on's, the bags).
inline constexpr qint64 kMaxQuantity = 9999;

// A typed whole number: digits only (blanks around them allowed), at most
// kMaxQuantity; anything else (a sign, a point, a separator, more) is 0.
qint64 readWholeNumber(const QString &text);

// The discount and the delivery fee take no minus sign: the money reading
// drops it, so "-20" would count as 20 the other way. Such a text is this
// refusal under its field and counts as 0 in every figure.
std::optional<QString> unsignedAmountRefusal(const QString &text);
// A discount or delivery fee text in centavos: 0 when it holds a minus sign.
qint64 readUnsignedMoney(const QString &text);

// A per-kilogram service's minimum: `charge` covers every weight up to
// `weightMg`, and each kilogram above it costs the price. Only a minimum
// weight and a minimum charge both above 0 make one (the price list's tag
// then names the weight); without one the charge is the price times the
// weight, so a minimum weight left without its charge gives no kilos away.
struct WeightMinimum {
    qint64 charge = 0;
    qint64 weightMg = 0;
};
std::optional<WeightMinimum> weightMinimum(qint64 minCharge, double minWeight);

// The charge of one per-kilogram service for a total weight.
qint64 perKgCharge(const PricedService &service, qint64 totalWeightMg);
// The charge of one chosen service (quantity ignored for per-kilogram).
qint64 serviceCharge(const PricedService &service, qint64 quantity, qint64 totalWeightMg);

// The weight steppers: plus adds 1 kg; minus takes 1 kg off only above 0
// and never goes below 0. Whole results have no decimals, others one.
QString stepWeightText(const QString &text, int direction);
// The bag steppers: plus adds 1 up to kMaxQuantity (unreadable counts 0);
// minus takes 1 off only above 1 (unreadable counts 1).
QString stepBagsText(const QString &text, int direction);

} // namespace qv::orders
