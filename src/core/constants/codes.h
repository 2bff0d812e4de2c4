#pragma once

// Text codes that rows store as plain strings.

#include <QLatin1String>

namespace qv::codes {

namespace paymentStatus {
inline constexpr QLatin1String unpaid{"unpaid"};
inline constexpr QLatin1String partial{"partial"};
inline constexpr QLatin1String paid{"paid"};
} // namespace paymentStatus

namespace orderType {
inline constexpr QLatin1String walkin{"walkin"};
inline constexpr QLatin1String pickup{"pickup"};
inline constexpr QLatin1String delivery{"delivery"};
} // namespace orderType

namespace priority {
inline constexpr QLatin1String normal{"normal"};
inline constexpr QLatin1String express{"express"};
inline constexpr QLatin1String urgent{"urgent"};
} // namespace priority

namespace pricingType {
inline constexpr QLatin1String perKg{"per_kg"};
inline constexpr QLatin1String perLoad{"per_load"};
inline constexpr QLatin1String perItem{"per_item"};
inline constexpr QLatin1String fixed{"fixed"};
} // namespace pricingType

namespace discountType {
inline constexpr QLatin1String fixed{"fixed"};
inline constexpr QLatin1String percent{"percent"};
} // namespace discountType

// What an activity line's `related_record` names.
namespace relatedRecord {
inline constexpr QLatin1String order{"order"};
inline constexpr QLatin1String payment{"payment"};
inline constexpr QLatin1String expense{"expense"};
} // namespace relatedRecord

// A row's `sync_status` and a queue item's `status`.
namespace syncStatus {
inline constexpr QLatin1String pending{"pending"};
inline constexpr QLatin1String synced{"synced"};
} // namespace syncStatus

namespace syncOperation {
inline constexpr QLatin1String create{"CREATE"};
inline constexpr QLatin1String update{"UPDATE"};
inline constexpr QLatin1String remove{"DELETE"};
} // namespace syncOperation

} // namespace qv::codes
