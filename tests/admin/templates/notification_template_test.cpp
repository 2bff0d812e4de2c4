// The shop's three message texts: their defaults, the row a save writes, the
// queue item it leaves, and the screen's editors and messages.
#include "core/sync/sync_engine.h"
#include "employees/screens/employees_fixture.h"

#include "core/database/sms_template_writes.h"
#include "core/database/sql_value.h"
#include "providers/notification_template_provider.h"
#include "providers/sync_provider.h"
#include "screens/admin/notification_template_screen.h"
#include "screens/frame/nav_entries.h"
#include "support/test_clock.h"

#include <nlohmann/json.hpp>

using namespace qv;
using namespace qv::test;
using ui::NotificationTemplateScreen;

namespace {

// Fixed instant the tests set the clock to, so stored `updatedAt` and payload `updated_at` values
// can be compared exactly.
const QDateTime noon(QDate(2026, 3, 4), QTime(12, 0));

// One `sync_queue` row for `sms_templates`. The payload is parsed as `ordered_json`, so its keys
// keep the order they were written in, which one test compares.
struct QueuedItem {
    QString operation;
    QString recordId;
    nlohmann::ordered_json payload;
};

class TemplatesTest : public EmployeesTest {
protected:
    // Every `sms_templates` row, in insertion order, so index 0 is the row inserted first.
    std::vector<db::SmsTemplate> rows()
    {
        db::SelectOptions query;
        query.orderBy.push_back(db::insertionOrder());
        return await(database().select<db::SmsTemplate>(query));
    }

    std::vector<QueuedItem> queued()
    {
        // Only items that target `sms_templates`, ordered by queue id, so index 0 is the oldest
        // item.
        const db::QueryResult r = await(database().customSelect(QStringLiteral(
            "SELECT operation, record_id, payload FROM sync_queue WHERE target_table = 'sms_templates' ORDER BY id")));
        std::vector<QueuedItem> items;
        for (const auto &v : r.rows)
            items.push_back({db::readText(v[0]), db::readText(v[1]),
                             nlohmann::ordered_json::parse(db::readText(v[2]).toStdString())});
        return items;
    }

    // Runs `writeSmsTemplate` inside `syncedWrite` for one kind and text, under "biz-1" unless
    // another business is given, and returns the row it gives back.
    db::SmsTemplate write(TemplateKind kind, const QString &text, const QString &businessId = QStringLiteral("biz-1"))
    {
        return await(database().syncedWrite([=](db::Transaction &tx) {
            return db::writeSmsTemplate(tx, businessId, kind, text, true);
        }));
    }

    NotificationTemplates loaded()
    {
        std::optional<NotificationTemplates> value;
        // Keeps the latest value the provider delivers that has one; the subscription ends when
        // the method returns.
        auto subscription = container->listen(
            notificationTemplateProvider,
            [&](const auto &v) {
                if (v.hasValue())
                    value = v.value();
            },
            true);
        EXPECT_TRUE(waitUntil([&] { return value.has_value(); }));
        // If the wait timed out, the failure is already recorded and an empty
        // `NotificationTemplates` is returned.
        return value.value_or(NotificationTemplates{});
    }

    NotificationTemplateScreen *showTemplates(int width = 1280)
    {
        // Hosts the screen 900 tall and waits for the payment editor to exist, the sign the screen
        // has built its editors.
        auto *screen = host(new NotificationTemplateScreen(*container), width, 900);
        EXPECT_TRUE(waitUntil([&] { return screen->editor(TemplateKind::payment) != nullptr; }));
        return screen;
    }

    // Types `text` into the editor of `kind` and presses its save button.
    void saveIn(NotificationTemplateScreen *screen, TemplateKind kind, const QString &text)
    {
        // The asserts in this void helper return early from it on failure, without typing or
        // clicking.
        ui::TemplateEditor *editor = screen->editor(kind);
        ASSERT_TRUE(editor);
        auto *field = editor->findChild<ui::AppInput *>(QStringLiteral("templateField"));
        ASSERT_TRUE(ScreenDriver::typeInto(field, text));
        ASSERT_TRUE(ScreenDriver::click(editor->findChild<QWidget *>(QStringLiteral("saveTemplateButton"))));
    }
};

TEST(NotificationTemplates, DefaultTextsAndPlaceholders)
{
    const NotificationTemplates d = NotificationTemplates::defaults();
    EXPECT_EQ(d.received, "Hi {name}, we received your laundry order #{order_number}. Claim code: {claim_number}.");
    EXPECT_EQ(d.ready, "Hi {name}, your laundry #{order_number} is ready for pickup!");
    EXPECT_EQ(d.payment,
              "Hi {name}, your order #{order_number} has a balance of {balance}. Please settle upon pickup. Thank you!");
    // One placeholder per line, each with its label, joined by newlines and with no trailing
    // newline.
    EXPECT_EQ(placeholderLines(), "{name} - Customer Name\n{order_number} - Order Number\n"
                                  "{claim_number} - Claim Code\n{balance} - Remaining Balance");
    const struct {
        TemplateKind kind;
        const char *name;
    } kinds[] = {{TemplateKind::received, "received"}, {TemplateKind::ready, "ready"}, {TemplateKind::payment, "payment"}};
    // For each kind, checks its name string and that `with` replaces that kind's text and leaves
    // the other two as the defaults.
    for (const auto &k : kinds) {
        EXPECT_EQ(templateKindName(k.kind), QLatin1String(k.name));
        const NotificationTemplates changed = d.with(k.kind, QStringLiteral("X"));
        EXPECT_EQ(changed.text(k.kind), "X") << k.name;
        // Only the named text changes.
        for (const auto &other : kinds) {
            if (other.kind != k.kind) {
                EXPECT_EQ(changed.text(other.kind), d.text(other.kind)) << k.name << " changed " << other.name;
            }
        }
    }
}

TEST_F(TemplatesTest, TheFirstSaveCreatesTheRowWithTheDefaultsThenUpdatesIt)
{
    signInLocal(QStringLiteral("owner"));
    // Clock at noon for the first write; it moves to noon plus 90 s before the second.
    ScopedClock clock(noon);
    const db::SmsTemplate created = write(TemplateKind::ready, QStringLiteral("Ready, {name}!"));
    clock.set(noon.addSecs(90));
    const db::SmsTemplate updated = write(TemplateKind::payment, QStringLiteral("Pay {balance}"));

    const auto stored = rows();
    // Both writes land on a single row: the first creates it, the second updates it.
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].id, created.id);
    EXPECT_EQ(updated.id, created.id);
    // The create fills the texts it was not given with the defaults.
    EXPECT_EQ(stored[0].received, NotificationTemplates::defaults().received);
    EXPECT_EQ(stored[0].ready, "Ready, {name}!");
    EXPECT_EQ(stored[0].payment, "Pay {balance}");
    EXPECT_EQ(stored[0].syncStatus, "pending");

    const auto items = queued();
    // One queue item per write: CREATE first, then UPDATE of the same record id.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].operation, "CREATE");
    EXPECT_EQ(items[1].operation, "UPDATE");
    EXPECT_EQ(items[1].recordId, created.id);
    std::vector<std::string> keys;
    for (const auto &[key, value] : items[1].payload.items())
        keys.push_back(key);
    // Only the changed text: another computer's change of the others stands.
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "business_id", "payment", "updated_at"}));
    EXPECT_EQ(items[0].payload["ready"], "Ready, {name}!");
    EXPECT_EQ(items[0].payload["payment"], NotificationTemplates::defaults().payment.toStdString());
    EXPECT_EQ(items[1].payload["payment"], "Pay {balance}");
    EXPECT_EQ(items[1].payload["business_id"], "biz-1");
    ASSERT_TRUE(items[1].payload["updated_at"].is_number_integer());
    // The stamp is milliseconds since the epoch, taken from the clock at the second write: noon
    // plus 90 s.
    EXPECT_EQ(items[1].payload["updated_at"].get<qint64>(), noon.addSecs(90).toMSecsSinceEpoch());
}

TEST_F(TemplatesTest, ATextSavedAsTheEditorOpenedItWritesAndQueuesNothing)
{
    const QString business = signInLocal(QStringLiteral("owner"));
    ScopedClock clock(noon);
    write(TemplateKind::ready, QStringLiteral("Ready, {name}!"), business);
    // Another computer's text reached this row after the editor opened.
    await(database().customSelect(QStringLiteral("UPDATE sms_templates SET ready = 'Theirs', sync_status = 'synced'")));
    await(database().customSelect(QStringLiteral("DELETE FROM sync_queue")));
    clock.set(noon.addSecs(60));
    const QString opened = QStringLiteral("Ready, {name}!");
    await(database().syncedWrite([=](db::Transaction &tx) {
        // The sixth argument equals the text being saved, so the text has not changed since it was
        // opened. The row keeps "Theirs", its noon stamp and its synced status, and no queue item
        // is added.
        return db::writeSmsTemplate(tx, business, TemplateKind::ready, opened, true, opened);
    }));
    const auto stored = rows();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].ready, "Theirs");
    EXPECT_EQ(stored[0].updatedAt, noon);
    EXPECT_EQ(stored[0].syncStatus, "synced");
    EXPECT_TRUE(queued().empty());
}

TEST_F(TemplatesTest, TheEditorWritesItsTextOnlyWhenItDiffersFromWhatItShowedBefore)
{
    const QString business = signInLocal(QStringLiteral("owner"));
    write(TemplateKind::ready, QStringLiteral("Ready, {name}!"), business);
    auto *screen = showTemplates();
    ui::TemplateEditor *editor = screen->editor(TemplateKind::ready);
    ASSERT_TRUE(editor);
    auto *button = editor->findChild<ui::PrimaryButton *>();
    ASSERT_TRUE(button);
    // Another computer's text, as it would arrive while the screen is open.
    const auto theirs = [&](const QString &text) {
        await(database().customSelect(QStringLiteral("UPDATE sms_templates SET ready = ?"), {text}));
    };
    // With no typed text, the field is saved as it stands. The lambda then waits for the button to
    // stop loading, so the write has ended before the row is read.
    const auto save = [&](const std::optional<QString> &typed) {
        if (typed) {
            auto *field = editor->findChild<ui::AppInput *>(QStringLiteral("templateField"));
            ASSERT_TRUE(ScreenDriver::typeInto(field, *typed));
        }
        ASSERT_TRUE(ScreenDriver::click(button));
        ASSERT_TRUE(waitUntil([&] { return !button->isLoading(); }));
    };
    const struct {
        const char *what;
        QString before;               // the stored text when saving
        std::optional<QString> typed; // none: the field as it stands
        QString stored;               // the stored text after the save
    } steps[] = {
        {"unchanged as opened", "Theirs", std::nullopt, "Theirs"},
        {"typed", "Theirs", QStringLiteral("Come get it"), "Come get it"},
        {"unchanged since the last save", "Theirs again", std::nullopt, "Theirs again"},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.what);
        theirs(step.before);
        save(step.typed);
        EXPECT_EQ(rows()[0].ready, step.stored);
    }
}

TEST_F(TemplatesTest, TheBusinessFirstRowIsTheOneWrittenAndRead)
{
    const QString business = signInLocal(QStringLiteral("owner"));
    // Two rows for the same business; only the first inserted is read and updated.
    for (const char *id : {"first", "second"}) {
        auto row = db::SmsTemplatesCompanion::insert(business);
        row.id = QString::fromLatin1(id);
        row.ready = QStringLiteral("Stored %1").arg(QLatin1String(id));
        await(database().insert(row));
    }
    EXPECT_EQ(loaded().ready, "Stored first");
    write(TemplateKind::received, QStringLiteral("Got it"), business);
    const auto stored = rows();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].received, "Got it");
    EXPECT_EQ(stored[0].ready, "Stored first");
    // The second row's received text stays as it was.
    EXPECT_NE(stored[1].received, "Got it");
}

TEST_F(TemplatesTest, TheMenusOpenThisScreen)
{
    signInLocal(QStringLiteral("owner"));
    // Opens the screen by its name in page mode; the `unique_ptr` owns the widget.
    std::unique_ptr<QWidget> page(
        ui::makeScreen(QStringLiteral("NotificationTemplateScreen"), *container, ui::ScreenMode::page));
    EXPECT_TRUE(qobject_cast<NotificationTemplateScreen *>(page.get()));
}

TEST_F(TemplatesTest, AShopWithoutARowShowsTheDefaults)
{
    signInLocal(QStringLiteral("owner"));
    auto *screen = showTemplates();
    const NotificationTemplates d = NotificationTemplates::defaults();
    // With no row stored, each editor shows the default text of its kind.
    for (TemplateKind kind : {TemplateKind::received, TemplateKind::ready, TemplateKind::payment})
        EXPECT_EQ(screen->editor(kind)->text(), d.text(kind));
    EXPECT_EQ(driver().textOf(QStringLiteral("templateVariables")), placeholderLines());
}

TEST_F(TemplatesTest, AnOfflineSaveWritesTheRowAndQueuesNothing)
{
    signInLocal(QStringLiteral("owner"));
    auto *screen = showTemplates();
    // The padding around the text checks that the save stores it unchanged.
    saveIn(screen, TemplateKind::ready, QStringLiteral("  Come get it, {name}  "));
    EXPECT_TRUE(driver().waitForSnack(QStringLiteral("Ready for Pickup saved!")));
    EXPECT_EQ(driver().snackKind(), SnackKind::success);
    const auto stored = rows();
    ASSERT_EQ(stored.size(), 1u);
    // Saved as typed, untrimmed.
    EXPECT_EQ(stored[0].ready, "  Come get it, {name}  ");
    // A local sign-in leaves nothing in the queue, and the provider then gives back the saved
    // text.
    EXPECT_TRUE(queued().empty());
    EXPECT_EQ(loaded().ready, "  Come get it, {name}  ");
}

TEST_F(TemplatesTest, WithoutABusinessNothingIsWritten)
{
    // Starts a client without signing in, so the business id is empty.
    start(newClient());
    settled();
    ASSERT_TRUE(authState().businessId.isEmpty());
    auto *screen = showTemplates();
    // Without a business the editors still show the defaults.
    EXPECT_EQ(screen->editor(TemplateKind::received)->text(), NotificationTemplates::defaults().received);
    saveIn(screen, TemplateKind::received, QStringLiteral("Hello"));
    EXPECT_TRUE(driver().waitForSnack(QStringLiteral("No business is signed in.")));
    EXPECT_EQ(driver().snackKind(), SnackKind::error);
    // The save stops at the error message: no row and no queue item.
    EXPECT_TRUE(rows().empty());
    EXPECT_TRUE(queued().empty());
}

TEST_F(TemplatesTest, AFailedSaveShowsItsCauseAndLeavesNothing)
{
    signInLocal(QStringLiteral("owner"));
    auto *screen = showTemplates();
    // The trigger aborts every insert into `sms_templates` with the message "disk is full", making
    // the first save fail inside SQLite.
    await(database().customSelect(QStringLiteral(
        "CREATE TRIGGER refuse_templates BEFORE INSERT ON sms_templates BEGIN SELECT RAISE(ABORT, 'disk is full'); END")));
    saveIn(screen, TemplateKind::payment, QStringLiteral("Pay up"));
    // The message starts with the fixed prefix and carries the database's own text.
    EXPECT_TRUE(driver().waitForSnackStarting(QStringLiteral("Failed: Failed to save template: ")));
    EXPECT_TRUE(driver().snack().contains(QStringLiteral("disk is full"))) << driver().snack().toStdString();
    EXPECT_TRUE(rows().empty());
    // The field keeps what was typed, and the button can be pressed again.
    EXPECT_EQ(screen->editor(TemplateKind::payment)->text(), "Pay up");
    auto *button = screen->editor(TemplateKind::payment)->findChild<ui::PrimaryButton *>();
    ASSERT_TRUE(button);
    // After the failure the button is no longer loading, so it can be pressed again.
    EXPECT_FALSE(button->isLoading());
}

TEST_F(TemplatesTest, ACloudSaveIsQueuedAndReachesTheBackend)
{
    const QString business = signInCloudOwner();
    auto *screen = showTemplates();
    saveIn(screen, TemplateKind::received, QStringLiteral("Got your laundry, {name}"));
    // The message for a cloud save says the text was saved and synced.
    EXPECT_TRUE(driver().waitForSnack(QStringLiteral("Order Received saved & synced!")));
    const auto stored = rows();
    ASSERT_EQ(stored.size(), 1u);
    // Waits until the backend holds a row with the same id, the saved text and the signed-in
    // business.
    EXPECT_TRUE(waitUntil([&] {
        for (const json &row : server->rows(QStringLiteral("sms_templates")))
            if (row.value("id", "") == stored[0].id.toStdString())
                return row.value("received", "") == "Got your laundry, {name}"
                    && row.value("business_id", "") == business.toStdString();
        return false;
    }));
    // The push ends once its answer is read and the item has left the queue.
    SyncEngine *engine = container->read(syncEngineProvider);
    EXPECT_TRUE(waitUntil([&] { return queued().empty() && !engine->isSyncing(); }));
}

} // namespace
