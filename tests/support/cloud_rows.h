#pragma once

// Rows of the stand-in backend that tests of several folders write or read:
// an owner account with its business, memberships, an order as the backend
// holds it.
#include "core/utils/clock.h"
#include "devbackend/dev_backend.h"

#include <nlohmann/json.hpp>

#include <QString>

#include <vector>

namespace qv::test {

// A membership of `userId` in `businessId` (no branch: every branch).
inline nlohmann::ordered_json cloudMemberRow(const QString &businessId, const QString &userId, const QString &role,
                                             const QString &branchId = {})
{
    nlohmann::ordered_json row{{"id", Ids::uuidV4().toStdString()},
                               {"business_id", businessId.toStdString()},
                               {"user_id", userId.toStdString()},
                               {"role", role.toStdString()}};
    row["branch_id"] = branchId.isEmpty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(branchId.toStdString());
    return row;
}

// An owner account ("Boss Owner") and its business, whose id is the
// account's id as the backend makes them, with the short business ID
// `shortId` and the owner's membership; gives the id.
inline QString seedCloudOwner(devbackend::DevBackend &server, const QString &email, const QString &password,
                              const QString &shortId = QStringLiteral("SHOP01"))
{
    const QString id = server.createUser(email, password, nlohmann::ordered_json{{"full_name", "Boss Owner"}});
    server.seedRows(QStringLiteral("businesses"), nlohmann::ordered_json{{"id", id.toStdString()},
                                                                         {"business_id", shortId.toStdString()},
                                                                         {"name", "Shop"},
                                                                         {"email", email.toStdString()}});
    server.seedRows(QStringLiteral("business_members"), cloudMemberRow(id, id, QStringLiteral("owner")));
    return id;
}

// The membership rows of a business on the backend.
inline std::vector<nlohmann::ordered_json> membersOf(const devbackend::DevBackend &server, const QString &businessId)
{
    std::vector<nlohmann::ordered_json> out;
    for (const auto &row : server.rows(QStringLiteral("business_members")))
        if (row.value("business_id", "") == businessId.toStdString())
            out.push_back(row);
    return out;
}

// A walk-in order of 100 received and unpaid, as the backend holds it.
inline nlohmann::ordered_json cloudOrderRow(const QString &id, const QString &businessId, const QString &number,
                                            const QString &createdBy)
{
    return nlohmann::ordered_json{{"id", id.toStdString()},
                                  {"business_id", businessId.toStdString()},
                                  {"order_number", number.toStdString()},
                                  {"claim_number", ("C-" + number).toStdString()},
                                  {"customer_id", "cust"},
                                  {"order_type", "walkin"},
                                  {"status", "received"},
                                  {"priority", "normal"},
                                  {"total_amount", 100},
                                  {"amount_paid", 0},
                                  {"balance", 100},
                                  {"payment_status", "unpaid"},
                                  {"delivery_fee", 0},
                                  {"created_at", 1700000000000LL},
                                  {"updated_at", 1700000000000LL},
                                  {"created_by", createdBy.toStdString()},
                                  {"is_deleted", false}};
}

} // namespace qv::test
