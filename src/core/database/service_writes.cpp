/*
 * Writes catalogue services inside the caller's transaction. A new service is built from form
 * fields. An edit writes only the fields that differ. A removal deletes the row and queues the
 * row's JSON form under the remove operation. withFields applies form fields to a loaded service,
 * so an editor can pass the loaded and the changed service to writeEditedService.
 */
#include "core/database/service_writes.h"

#include "core/constants/codes.h"
#include "core/utils/one_line_text.h"

namespace qv::db {

namespace {

// The partial record that sets each field where `edited` differs from
// `opened`: what an editor changed, and nothing it merely showed.
template <RowRecord Row>
typename Row::CompanionType changesBetween(const Row &opened, const Row &edited)
{
    typename Row::CompanionType changes;
    const auto from = opened.tie();
    const auto to = edited.tie();
    auto into = changes.tie();
    constexpr size_t n = std::tuple_size_v<std::remove_cvref_t<decltype(from)>>;
    // Fields are compared in column order; an equal one stays absent in the companion, so it is
    // not written.
    [&]<size_t... I>(std::index_sequence<I...>) {
        ((fieldEquals(std::get<I>(from), std::get<I>(to)) ? void() : void(std::get<I>(into) = std::get<I>(to))), ...);
    }(std::make_index_sequence<n>{});
    return changes;
}

} // namespace

ShopService writeNewService(Transaction &tx, const QString &id, const QString &businessId,
                            const catalogue::ServiceFields &fields)
{
    ShopServicesCompanion row = ShopServicesCompanion::insert(businessId, oneLineName(fields.name));
    row.id = id;
    row.branchId = fields.branchId;
    row.price = fields.price;
    row.pricingType = fields.pricingType;
    row.minCharge = fields.minCharge;
    row.minWeight = fields.minWeight;
    // Set here, not taken from the fields, so each new service starts active.
    row.isActive = true;
    return tx.insertSynced(row);
}

ShopService withFields(ShopService service, const catalogue::ServiceFields &fields)
{
    service.branchId = fields.branchId;
    service.name = oneLineName(fields.name);
    service.price = fields.price;
    service.pricingType = fields.pricingType;
    service.minCharge = fields.minCharge;
    service.minWeight = fields.minWeight;
    return service;
}

void writeEditedService(Transaction &tx, const ShopService &opened, const ShopService &edited)
{
    ShopServicesCompanion changes = changesBetween(opened, edited);
    // Nothing differs, so there is no update and no sync-status change, and the row stays as it
    // was.
    if (changes.toColumns().empty())
        return;
    // Marked pending only when something changed; the update is keyed by the edited service's id.
    changes.syncStatus = QString(codes::syncStatus::pending);
    tx.updateSynced(changes, edited.id);
}

void writeDeletedService(Transaction &tx, const ShopService &service)
{
    const QString idColumn = ShopService::shape().column(QStringLiteral("id")).quoted();
    // The id goes in as a bound parameter against the quoted id column.
    tx.deleteWhere<ShopService>(Expr::raw(idColumn + QStringLiteral(" = ?"), {service.id}));
    tx.queueSync(codes::syncOperation::remove, service.toJson(), service.id, ShopService::shape().sqlName);
}

} // namespace qv::db
