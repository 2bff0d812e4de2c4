#pragma once

#include "signin/auth_fixture.h"

#include "core/utils/pin_hash.h"
#include "widgets/navigator.h"
#include "support/screen_harness.h"
#include "support/seeds.h"
#include "widgets/snack_bar.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

#include <memory>

namespace qv::test {

// An order row of a business, written as given.
struct OrderRow {
    QString branchId;
    QString status = QStringLiteral("received");
    QString orderType = QStringLiteral("walkin");
    qint64 total = 10000;
    qint64 balance = 0;
    QDateTime createdAt = QDateTime::currentDateTime();
    bool deleted = false;
};

inline void addOrder(Seeds &seeds, const QString &business, const OrderRow &row)
{
    static int number = 0;
    ++number;
    seeds.order({.customerId = QStringLiteral("customer"),
                 .branch = row.branchId.isEmpty() ? std::nullopt : std::optional<QString>(row.branchId),
                 .number = QStringLiteral("ORD-%1").arg(number),
                 .claim = QStringLiteral("CL-%1").arg(number),
                 .type = row.orderType,
                 .status = row.status,
                 .total = row.total,
                 .balance = row.balance,
                 .createdAt = row.createdAt,
                 .createdBy = QStringLiteral("user"),
                 .deleted = row.deleted,
                 .business = business});
}

// A signed-in shop on this computer (a local user of a chosen role, signed
// in with a PIN) and a window whose navigator can host the screen under test.
class FrameTest : public AuthTest {
protected:
    void TearDown() override
    {
        if (navigator)
            navigator->popToHome();
        settle();
        navigator.reset();
        AuthTest::TearDown();
    }

    // A fresh container whose sign-in state is a PIN session of `role`
    // (empty: a user row without a role) in a business with `branches`
    // branches. Gives the business ID.
    QString signInLocal(const QString &role, int branches = 1, const QString &fullName = QStringLiteral("Ana Cruz"))
    {
        if (navigator) {
            navigator->popToHome();
            navigator.reset();
        }
        start(newClient());
        const QString business = QStringLiteral("biz-%1").arg(++_shops);
        const QString email = QStringLiteral("user%1@example.com").arg(_shops);
        addLocalUser(email, business, role, PinHash::hash("4321"), fullName);
        for (int i = 0; i < branches; ++i)
            branchIds.push_back(addBranch(business, QStringLiteral("Branch %1").arg(QChar('A' + i))));
        const std::optional<db::User> user = await(database().getUserByEmail(email));
        EXPECT_TRUE(user);
        EXPECT_TRUE(settled().requiresOfflineLogin);
        EXPECT_TRUE(await(auth().loginOffline(user->id, "4321")));
        userId = user->id;
        return business;
    }

    // A fresh container signed in to a cloud business as its owner (an
    // account on the stand-in backend whose id is the business's id, and
    // whose short business ID is `shortId`). Gives the business ID.
    QString signInCloudOwner(const QString &shortId = QStringLiteral("SHOP01"))
    {
        if (navigator) {
            navigator->popToHome();
            navigator.reset();
        }
        const QString id = seedCloudOwner(*server, QString::fromLatin1(ownerEmail), QString::fromLatin1(password), shortId);
        accounts.insert(QString::fromLatin1(ownerEmail));
        cloudClient = &newClient();
        start(*cloudClient);
        settled();
        await(auth().loginBusinessAccount(QString::fromLatin1(ownerEmail), QString::fromLatin1(password)));
        EXPECT_EQ(authState().businessId, id);
        EXPECT_FALSE(authState().isOfflineSession);
        return id;
    }

    // Shows `screen` as the navigator's home in a window of the given size.
    template <typename W>
    W *host(W *screen, int width = 1280, int height = 800)
    {
        navigator = std::make_unique<ui::Navigator>();
        navigator->setHome(screen);
        navigator->resize(width, height);
        navigator->show();
        settle();
        return screen;
    }

    void resizeTo(int width, int height = 800)
    {
        navigator->resize(width, height);
        settle();
    }

    QWidget *top() const { return navigator->top(); }
    ScreenDriver driver() const { return ScreenDriver(navigator.get(), navigator->top()); }

    // On the page on top, shown or not.
    template <typename T = QWidget>
    T *find(const QString &name) const
    {
        return navigator->top()->findChild<T *>(name);
    }

    void click(QAbstractButton *button) { ASSERT_TRUE(ScreenDriver::click(button)); }

    QString snack() const { return driver().snack(); }

    void addOrder(const QString &business, const OrderRow &row) { qv::test::addOrder(seeds, business, row); }

    static constexpr const char *ownerEmail = "boss@example.com";

    std::unique_ptr<ui::Navigator> navigator;
    std::vector<QString> branchIds;
    QString userId;
    // The client of the cloud sign-in (signInCloudOwner).
    backend::SupabaseClient *cloudClient = nullptr;

private:
    int _shops = 0;
};

} // namespace qv::test

