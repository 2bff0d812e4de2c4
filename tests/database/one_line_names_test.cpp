// Names live on one line: every write that saves a name joins the lines of
// a pasted one, while an address keeps its line breaks.
#include "db_fixture.h"

#include "core/database/branch_writes.h"
#include "core/database/customer_writes.h"
#include "core/database/inventory_writes.h"
#include "core/database/service_writes.h"

#include <gtest/gtest.h>

#include <functional>

using namespace qv;
using namespace qv::db;
using namespace qv::test;

namespace {

// Adds nothing to DbTest; the database and the seeds come from there.
class OneLineNamesTest : public DbTest {};

// What one write stored: the name, and the address where the row has one.
struct Saved {
    QString name;
    std::optional<QString> address;
};

} // namespace

TEST_F(OneLineNamesTest, EveryNameIsSavedOnOneLineAndAddressesKeepTheirLines)
{
    // Blanks at both ends, a tab, and both LF and CRLF breaks. The expected "Wash Fold Iron" means
    // each run of whitespace becomes one space and the ends are trimmed.
    const QString name = QStringLiteral(" Wash\n\tFold \r\n Iron ");
    // The line break in the address must be kept as typed.
    const QString address = QStringLiteral("12 Rizal St.\nQuezon City");
    // Rows that the edit cases below change, each made first with a one-line name.
    const QString customerId = seeds.customer({.name = QStringLiteral("Ana"), .business = QStringLiteral("biz")});
    const Branch branch = await(db->syncedWrite([](Transaction &tx) {
        return writeNewBranch(tx, QStringLiteral("biz"), QStringLiteral("Main"), QString());
    }));
    const ShopService service = await(db->syncedWrite([](Transaction &tx) {
        return writeNewService(tx, QStringLiteral("svc"), QStringLiteral("biz"), {.name = QStringLiteral("Dry")});
    }));
    const InventoryItem item = await(db->syncedWrite([](Transaction &tx) {
        return writeNewInventoryItem(tx, QStringLiteral("biz"), std::nullopt, {.name = QStringLiteral("Fabcon")});
    }));

    using Write = std::function<Saved(Transaction &)>;
    // Each write returns what was stored. The edited service is selected back by id because its
    // write returns nothing used here.
    const std::pair<const char *, Write> writes[] = {
        {"new customer",
         [&](Transaction &tx) {
             const Customer c = writeNewCustomer(tx, QStringLiteral("biz"), name, QString(), address);
             return Saved{c.name, c.address};
         }},
        {"edited customer",
         [&](Transaction &tx) {
             const Customer c = writeCustomerUpdate(tx, customerId, {name, std::nullopt, address});
             return Saved{c.name, c.address};
         }},
        {"new branch",
         [&](Transaction &tx) {
             const Branch b = writeNewBranch(tx, QStringLiteral("biz"), name, address);
             return Saved{b.name, b.address};
         }},
        {"edited branch",
         [&](Transaction &tx) {
             const Branch b = writeBranchUpdate(tx, QStringLiteral("biz"), branch.id, name, address);
             return Saved{b.name, b.address};
         }},
        {"new service",
         [&](Transaction &tx) {
             return Saved{writeNewService(tx, QStringLiteral("svc-2"), QStringLiteral("biz"), {.name = name}).name, {}};
         }},
        {"edited service",
         [&](Transaction &tx) {
             writeEditedService(tx, service, withFields(service, {.name = name}));
             SelectOptions byId;
             byId.where = Col(QStringLiteral("id")).eq(service.id);
             return Saved{tx.selectFirst<ShopService>(byId)->name, {}};
         }},
        {"new stock item",
         [&](Transaction &tx) {
             return Saved{writeNewInventoryItem(tx, QStringLiteral("biz"), std::nullopt, {.name = name}).name, {}};
         }},
        {"edited stock item",
         [&](Transaction &tx) {
             return Saved{writeEditedInventoryItem(tx, item.id, {.name = name}, {.name = item.name}, {}).item.name, {}};
         }},
    };
    // The cases run in array order on one database, each in its own syncedWrite transaction;
    // SCOPED_TRACE names the write that fails.
    for (const auto &[what, write] : writes) {
        SCOPED_TRACE(what);
        const Saved saved = await(db->syncedWrite([&](Transaction &tx) { return write(tx); }));
        EXPECT_EQ(saved.name, QStringLiteral("Wash Fold Iron"));
        // Services and stock items have no address, so only the name is checked for them.
        if (saved.address)
            EXPECT_EQ(*saved.address, address);
    }
}
