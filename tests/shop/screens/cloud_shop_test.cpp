// The shop profile of a cloud owner against the stand-in backend: pictures
// uploaded to the "shop_logos" bucket on every save, the hand-built payload
// queued as a create and then as updates, a failed upload that stops the
// save, and the short business ID read from the backend.
#include "shop_fixture.h"

#include "support/test_clock.h"

using namespace qv;
using namespace qv::test;
using DevMatch = qv::devbackend::DevBackend::Match;

namespace {

// The milliseconds since epoch of this time become part of the uploaded object's name, and its
// text form appears in updated_at and created_at.
const QDateTime morning(QDate(2026, 3, 4), QTime(9, 15, 30, 125));

// qInstallMessageHandler takes a plain function pointer, so the handler cannot capture anything
// and collects into this global instead.
QStringList debugLines;
void collectDebug(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // Only debug-level messages are kept.
    if (type == QtDebugMsg)
        debugLines << message;
}

class CloudShopTest : public ShopTest {
protected:
    void SetUp() override
    {
        ShopTest::SetUp();
        // Sets `business` to the cloud owner's business id, which the tests use in object names
        // and row lookups.
        signInCloudOwner();
        // No push runs, so the queue holds what the saves queued.
        syncEngine().dispose();
    }

    // Takes the part of a public storage URL after the shop_logos marker. For example,
    // ".../object/public/shop_logos/logos/b_1.jpg" becomes "logos/b_1.jpg", and a URL without the
    // marker gives the empty text.
    QString objectPath(const QString &url) const
    {
        const QString marker = QStringLiteral("/storage/v1/object/public/shop_logos/");
        const qsizetype at = url.indexOf(marker);
        return at < 0 ? QString() : url.mid(at + marker.size());
    }
};

} // namespace

TEST_F(CloudShopTest, ThePickedLogoIsUploadedOnEverySaveAndThePayloadIsQueued)
{
    ScopedClock clock(morning);
    showShop();
    const QString logo = picture("logo.jpg");
    pickThroughMenu(ShopImage::logo, logo);
    ASSERT_TRUE(driver().type("shopNameField", "Cloud Suds"));
    saveShop();
    ASSERT_EQ(snack(), "Shop profile saved");

    std::optional<db::ShopSetting> row = stored();
    ASSERT_TRUE(row);
    ASSERT_TRUE(row->logoPath);
    const QString firstUrl = *row->logoPath;
    // The expected object is business + "_" + the clock's milliseconds + ".jpg", so it follows
    // from `morning`.
    const QString firstObject = business + "_" + QString::number(morning.toMSecsSinceEpoch()) + ".jpg";
    EXPECT_EQ(objectPath(firstUrl), "logos/" + firstObject);
    EXPECT_FALSE(server->storedObject("shop_logos", "logos/" + firstObject).isEmpty());
    EXPECT_EQ(row->gcashQrPath, std::nullopt);

    // Exactly one entry exists: the create from the save that inserted the row.
    std::vector<Queued> queued = shopQueue();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].operation, "CREATE");
    EXPECT_EQ(queued[0].recordId, row->id);
    const auto &payload = queued[0].payload;
    EXPECT_EQ(payload["id"], row->id.toStdString());
    EXPECT_EQ(payload["business_id"], business.toStdString());
    EXPECT_EQ(payload["shop_name"], "Cloud Suds");
    EXPECT_EQ(payload["logo_path"], firstUrl.toStdString());
    EXPECT_TRUE(payload["address"].is_null());
    EXPECT_EQ(payload["updated_at"], "2026-03-04T09:15:30.125");
    EXPECT_EQ(payload["created_at"], "2026-03-04T09:15:30.125");

    // Saved again without a new pick: uploaded anew under a new name.
    clock.set(morning.addSecs(5));
    saveShop();
    row = stored();
    ASSERT_TRUE(row && row->logoPath);
    EXPECT_NE(*row->logoPath, firstUrl);
    EXPECT_EQ(objectPath(*row->logoPath),
              "logos/" + business + "_" + QString::number(morning.addSecs(5).toMSecsSinceEpoch()) + ".jpg");
    EXPECT_FALSE(server->storedObject("shop_logos", "logos/" + firstObject).isEmpty()) << "uploads are never deleted";
    queued = shopQueue();
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[1].operation, "UPDATE");
    EXPECT_EQ(queued[1].recordId, row->id);
    EXPECT_FALSE(queued[1].payload.contains("created_at"));
    EXPECT_EQ(queued[1].payload["logo_path"], row->logoPath->toStdString());
    EXPECT_FALSE(queued[1].payload.contains("shop_name")) << "only what changed since the last save";
}

TEST_F(CloudShopTest, AnUpdateSendsOnlyTheFieldsThatDifferFromWhatTheFormOpenedWith)
{
    seeds.shop({.name = "Suds", .business = business});
    ScopedClock clock(morning);
    showShop();
    // Another computer's phone arrives while the form is open.
    await(database().customSelect(QStringLiteral("UPDATE shop_settings SET phone = '0917 555 0101'")));
    ASSERT_TRUE(driver().type("addressField", "12 Rizal St."));
    saveShop();
    ASSERT_EQ(snack(), "Shop profile saved");
    std::optional<db::ShopSetting> row = stored();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->address, std::optional<QString>("12 Rizal St."));
    EXPECT_EQ(row->phone, std::optional<QString>("0917 555 0101")) << "the other computer's change stands";
    EXPECT_EQ(row->shopName, "Suds");
    std::vector<Queued> queued = shopQueue();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].operation, "UPDATE");
    std::vector<std::string> keys;
    for (const auto &[key, value] : queued[0].payload.items())
        keys.push_back(key);
    // Phone changed in the database, not in the form, so it is not sent. Only the typed address
    // goes with the id, business_id and the timestamp.
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "business_id", "address", "updated_at"}));

    // Saved again as it stands: nothing written or queued.
    clock.set(morning.addSecs(60));
    saveShop();
    EXPECT_EQ(snack(), "Shop profile saved");
    EXPECT_EQ(shopQueue().size(), 1u);
    // An unchanged updatedAt shows that the second save wrote nothing.
    EXPECT_EQ(stored()->updatedAt, row->updatedAt);
}

TEST_F(CloudShopTest, AFailedUploadStopsTheSaveBeforeTheRowIsWritten)
{
    seeds.shop({.name = "Before", .business = business});
    showShop();
    pickThroughMenu(ShopImage::mayaQr, picture("maya.jpg"));
    ASSERT_TRUE(driver().type("shopNameField", "After"));
    // Fails the next single upload POST to the bucket with status 500.
    server->failNext(DevMatch{"POST", "/storage/v1/object/shop_logos"}, 1, 500, "storage is down");
    saveShop();
    EXPECT_TRUE(snack().startsWith("Failed to save: ")) << snack().toStdString();
    EXPECT_EQ(driver().snackKind(), SnackKind::error);
    const std::optional<db::ShopSetting> row = stored();
    ASSERT_TRUE(row);
    // The row keeps its old name and has no Maya picture, so the failed upload stopped the save
    // before the write.
    EXPECT_EQ(row->shopName, "Before");
    EXPECT_EQ(row->mayaQrPath, std::nullopt);
    EXPECT_TRUE(shopQueue().empty());
    EXPECT_EQ(driver().textOf("shopNameField"), "After") << "the form keeps what was typed";
}

TEST_F(CloudShopTest, TheShortIdComesFromTheBackendAndAFailureHidesTheCard)
{
    showShop();
    // The short ID is fetched from the backend after the screen opens, so the test waits for it.
    ASSERT_TRUE(waitUntil([&] { return screen()->shortBusinessId() == QStringLiteral("SHOP01"); }));
    EXPECT_EQ(driver().textOf("businessIdText"), "SHOP01");

    // Drops the first screen, so the next showShop builds a new one that fetches the short ID
    // again.
    navigator.reset();
    debugLines.clear();
    // The previous handler is kept so it can be restored before any expectation runs.
    const QtMessageHandler previous = qInstallMessageHandler(collectDebug);
    server->failNext(DevMatch{"GET", "/rest/v1/businesses"}, 1, 500, "businesses are down");
    auto *shown = showShop();
    const bool logged = waitUntil([&] {
        // Exactly one such message is expected from the failed fetch.
        return debugLines.filter(QStringLiteral("Could not fetch short business ID: ")).size() == 1;
    });
    qInstallMessageHandler(previous);
    EXPECT_TRUE(logged) << debugLines.join('\n').toStdString();
    EXPECT_EQ(shown->shortBusinessId(), std::nullopt);
    EXPECT_EQ(driver().find("businessIdCard"), nullptr) << "the card stays hidden";
}
