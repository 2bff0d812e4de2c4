/*
 * Gives the services tests a signed-in owner whose shop has two branches, plus direct access to
 * the service rows and the sync queue. signIn must run first: it stores the business id on the
 * fixture and on the seeds, and addService writes its rows under that id. addService inserts
 * straight into the database, so its rows leave no sync queue entry, and tests can count only what
 * the screens queue. show hosts a ServicesScreen and waits for its first load; card and shownNames
 * then read what that screen shows.
 */
#pragma once

#include "frame/frame_fixture.h"

#include "core/database/tables/sync_queue.h"
#include "providers/branch_provider.h"
#include "providers/services_provider.h"
#include "screens/services/services_screen.h"

#include <nlohmann/json.hpp>

namespace qv::test {

// A service row with the columns the sheet never sets.
struct ServiceRow {
    QString name = QStringLiteral("Wash & Fold");
    qint64 price = 4000;
    QString pricingType = QStringLiteral("per_kg");
    qint64 minCharge = 0;
    double minWeight = 0;
    // No branch makes the service global, offered in every branch.
    std::optional<QString> branch{};
    std::optional<QString> estimatedDuration{};
    std::optional<QString> category{};
    QString syncStatus = QStringLiteral("pending");
};

// A signed-in owner of a shop with two branches, the price list on screen.
class ServicesTest : public FrameTest {
protected:
    QString signIn()
    {
        // The 2 asks for the two branches that the tests reach as branchIds[0] and branchIds[1].
        business = signInLocal(QStringLiteral("owner"), 2);
        seeds.business = business;
        return business;
    }

    ui::ServicesScreen *show(int width = 1280, int height = 800)
    {
        auto *screen = host(new ui::ServicesScreen(*container), width, height);
        EXPECT_TRUE(waitUntil([&] { return screen->loaded(); }));
        return screen;
    }

    QString addService(const ServiceRow &row)
    {
        auto s = db::ShopServicesCompanion::insert(business, row.name);
        s.price = row.price;
        s.pricingType = row.pricingType;
        s.minCharge = row.minCharge;
        s.minWeight = row.minWeight;
        s.branchId = row.branch;
        s.estimatedDuration = row.estimatedDuration;
        s.category = row.category;
        s.syncStatus = row.syncStatus;
        // Returns the id that the database gave the new row.
        return await(database().insertReturning(s)).id;
    }

    std::optional<db::ShopService> stored(const QString &id)
    {
        db::SelectOptions byId;
        byId.where = database().shopServices().id.eq(id);
        // Gives std::nullopt when no row has that id, which the tests use to prove a delete.
        return await(database().selectFirst<db::ShopService>(byId));
    }
    std::vector<db::ShopService> services() { return await(database().select<db::ShopService>()); }
    std::vector<db::SyncQueueData> queued() { return await(database().select<db::SyncQueueData>()); }

    // The names on the cards shown, in order.
    QStringList shownNames(ui::ServicesScreen *screen)
    {
        // Looks up each shown id among all stored rows, keeping the screen's order; an id with no
        // stored row is skipped.
        QStringList names;
        const auto all = services();
        for (const QString &id : screen->shownServiceIds()) {
            for (const auto &s : all)
                if (s.id == id)
                    names << s.name;
        }
        return names;
    }

    QWidget *card(const QString &serviceId)
    {
        // Only a card visible within the top widget counts. Returning nullptr otherwise lets
        // waitUntil poll until the card appears or goes.
        for (QWidget *c : top()->findChildren<QWidget *>(QStringLiteral("serviceCard")))
            if (c->property("serviceId").toString() == serviceId && c->isVisibleTo(top()))
                return c;
        return nullptr;
    }

    QString text(const QString &name) const { return driver().textOf(name); }

    QString business;
};

} // namespace qv::test
