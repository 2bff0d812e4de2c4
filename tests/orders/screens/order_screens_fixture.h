/*
 * Fixture for order-screen tests that signs in a local user with a chosen number of branches and
 * swaps the URL launcher provider for a recorder, so linksOpened can list every link a screen
 * asked to open. addCustomer and addOrder write rows through the seeds helper into the business
 * stored by signInWith, filling each unset ScreenOrder field with a default, so they are meant to
 * run after it. statusOf reads an order's status back from the database, and refuseOrderUpdates
 * makes every later update of the orders table fail.
 */
#pragma once

#include "frame/frame_fixture.h"

#include "providers/branch_provider.h"
#include "support/recording_launcher.h"
#include "providers/url_launcher_provider.h"

#include <QDateTime>

#include <memory>

namespace qv::test {

// An order row as the screens under test see it.
struct ScreenOrder {
    QString id{};
    QString branchId{};
    QString customerId = QStringLiteral("nobody");
    QString status = QStringLiteral("received");
    QString orderType = QStringLiteral("delivery");
    // Subtracted from the fixed total of 20000 to give the amount paid; the default 0 means fully
    // paid.
    qint64 balance = 0;
    qint64 deliveryFee = 5000;
    std::optional<QString> deliveryAddress{};
    QDateTime createdAt{};
    QString orderNumber{};
    QString claimNumber{};
    bool deleted = false;
};

// A signed-in shop with customers and orders written straight to the
// database, and a launcher that records links instead of opening them.
class OrderScreensTest : public FrameTest {
protected:
    // Signs in a local user of `role`, with the recorder as the launcher.
    QString signInWith(const QString &role, int branches = 1)
    {
        business = signInLocal(role, branches);
        launcher = std::make_shared<RecordingUrlLauncher>();
        // The provider's lambda captures this copy, so every read of urlLauncherProvider returns
        // the same recorder the test inspects.
        std::shared_ptr<RecordingUrlLauncher> recorder = launcher;
        container->overrideWith(urlLauncherProvider,
                                state::Provider<std::shared_ptr<UrlLauncher>>(
                                    "recordingLauncher", [recorder](state::Ref) {
                                        return std::shared_ptr<UrlLauncher>(recorder);
                                    }));
        return business;
    }

    QString addCustomer(const QString &name, const QString &phone = {}, bool deleted = false,
                        const QString &businessId = {})
    {
        return seeds.customer({.name = name,
                               .phone = phone.isEmpty() ? std::nullopt : std::optional<QString>(phone),
                               .deleted = deleted,
                               .business = businessId.isEmpty() ? business : businessId});
    }

    // Defaults follow the running count: the third order gets id "order-3", number "QV-0003",
    // claim "CLM00003" and a creation time 180 seconds after the fixed base time.
    QString addOrder(ScreenOrder row)
    {
        ++_orders;
        return seeds.order(
            {.customerId = row.customerId,
             .id = row.id.isEmpty() ? QStringLiteral("order-%1").arg(_orders) : row.id,
             .branch = row.branchId.isEmpty() ? branchIds.front() : row.branchId,
             .number = row.orderNumber.isEmpty() ? QStringLiteral("QV-%1").arg(_orders, 4, 10, QLatin1Char('0'))
                                                 : row.orderNumber,
             .claim = row.claimNumber.isEmpty() ? QStringLiteral("CLM%1").arg(_orders, 5, 10, QLatin1Char('0'))
                                                : row.claimNumber,
             .type = row.orderType,
             .status = row.status,
             .total = 20000,
             .balance = row.balance,
             .paid = 20000 - row.balance,
             .deliveryFee = row.deliveryFee,
             .deliveryAddress = row.deliveryAddress,
             .estimatedCompletion = QDateTime(QDate(2026, 3, 20), QTime(10, 0)),
             .createdAt = row.createdAt.isValid() ? row.createdAt
                                                  : QDateTime(QDate(2026, 3, 1), QTime(9, 0)).addSecs(60 * _orders),
             .createdBy = userId,
             .deleted = row.deleted,
             .business = business});
    }

    QString statusOf(const QString &orderId)
    {
        const auto row = await(database().getOrderById(orderId));
        // Empty when no order has that id.
        return row ? row->status : QString();
    }

    // Refuses every update of the orders table until allowed again.
    void refuseOrderUpdates()
    {
        // RAISE(ABORT) fails each UPDATE with the given message, which is the text a screen
        // receives as the error.
        await(database().customSelect(QStringLiteral(
            "CREATE TRIGGER refuse_updates BEFORE UPDATE ON orders BEGIN SELECT RAISE(ABORT, 'disk is full'); END")));
    }

    QStringList linksOpened() const
    {
        QStringList links;
        // Links are compared in their percent-encoded form.
        for (const QUrl &url : launcher->opened)
            links << url.toString(QUrl::FullyEncoded);
        return links;
    }

    QString business;
    std::shared_ptr<RecordingUrlLauncher> launcher;

private:
    // Number of addOrder calls so far, used for the default ids, numbers and times.
    int _orders = 0;
};

} // namespace qv::test
