// The schema's own rules on a real PostgreSQL: profiles from sign-up, the
// short business ID, linking an existing account, the storage object
// rules, the lookups before membership, and what the realtime publication
// and row security cover.

#include "backend_pg/schema_world.h"

#include <QRegularExpression>
#include <QSet>

namespace qv::backend::test {
namespace {

using json = nlohmann::ordered_json;

// Each case inserts an auth.users row as setup and reads the resulting profile back as
// service_role. Both steps sit in one rolled-back transaction, so every case can reuse the same
// account id without a key conflict.
TEST_F(SchemaTest, ASignUpFillsTheProfileFromItsMetadata)
{
    // The metadata is JSON text that goes through literal(), which doubles its quotes before it is
    // spliced into the insert.
    const struct {
        const char *what;
        const char *metadata;
        const char *fullName;  // nullptr: none
    } cases[] = {
        {"with a full name", R"({"full_name": "Ana Cruz"})", "Ana Cruz"},
        {"without metadata", "{}", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // An empty user id is passed because service_role needs no account, and the insert is the
        // setup, so it runs as the superuser before the role switch.
        const PgResult result = as(QStringLiteral("service_role"), {},
                                   QStringLiteral("select id, email, full_name is null, coalesce(full_name, '') "
                                                  "from public.profiles where id = 'd0000000-0000-4000-8000-000000000001'"),
                                   QStringLiteral("insert into auth.users (id, email, raw_user_meta_data) values "
                                                  "('d0000000-0000-4000-8000-000000000001', 'ana@example.com', %1)")
                                       .arg(literal(QString::fromLatin1(c.metadata))));
        ASSERT_TRUE(result.ok) << result.error.toStdString();
        ASSERT_EQ(result.rows.size(), 1u);
        EXPECT_EQ(result.value(0, 1), QStringLiteral("ana@example.com"));
        // The third column is the text form of a boolean, "t" or "f". A null name is expected
        // exactly when the metadata has no full_name key.
        EXPECT_EQ(result.value(0, 2), c.fullName ? QStringLiteral("f") : QStringLiteral("t"));
        if (c.fullName) {
            // coalesce turns a null name into an empty string, so this column is compared only
            // when a name was given.
            EXPECT_EQ(result.value(0, 3), QString::fromUtf8(c.fullName));
        }
    }

    // A later change of the account's name or address follows.
    const PgResult changed = pg().exec(QStringLiteral("begin; update auth.users set email = 'new@example.com', raw_user_meta_data = "
                                               "'{\"full_name\": \"Ana B\"}' where id = %1; "
                                               "select email, full_name from public.profiles where id = %1")
                                    .arg(literal(world().account(Who::StaffA))));
    // The rollback is sent before any assertion, so a failing check can never leave the seeded
    // StaffA account changed for later tests. The multi-statement exec is read by its final
    // select.
    pg().exec(QStringLiteral("rollback"));
    ASSERT_TRUE(changed.ok) << changed.error.toStdString();
    EXPECT_EQ(changed.value(0, 0), QStringLiteral("new@example.com"));
    EXPECT_EQ(changed.value(0, 1), QStringLiteral("Ana B"));
}

TEST_F(SchemaTest, EveryBusinessGetsItsOwnShortId)
{
    // The same random draws for two businesses: the second must draw again.
    const PgResult twins = pg().exec(QStringLiteral(
        "begin; "
        "insert into auth.users (id, email) values ('e0000000-0000-4000-8000-000000000001', 'e1@example.com'), "
        "('e0000000-0000-4000-8000-000000000002', 'e2@example.com'); "
        "select setseed(0.25); "
        "insert into public.businesses (id, name) values ('e0000000-0000-4000-8000-000000000001', 'One'); "
        "select setseed(0.25); "
        "insert into public.businesses (id, name, business_id) values ('e0000000-0000-4000-8000-000000000002', 'Two', ''); "
        "select business_id from public.businesses where id like 'e0000000%' order by id"));
    // Both inserts follow the same setseed(0.25), so random() replays the same sequence for each
    // one. The rollback comes first, so the transaction ends even if the asserts stop the test.
    pg().exec(QStringLiteral("rollback"));
    ASSERT_TRUE(twins.ok) << twins.error.toStdString();
    ASSERT_EQ(twins.rows.size(), 2u);
    // Two different short IDs show that the second business did not keep the value that its
    // repeated draw would give.
    EXPECT_NE(twins.value(0), twins.value(1));

    // Many at once: all distinct, six characters without look-alikes.
    const PgResult many = pg().exec(QStringLiteral(
        "begin; insert into public.businesses (id) select 'many-' || n from generate_series(1, 300) n; "
        "select business_id from public.businesses where id like 'many-%'"));
    // The 300 businesses are inserted by id alone, so every other column, the short ID among them,
    // takes its default.
    pg().exec(QStringLiteral("rollback"));
    ASSERT_TRUE(many.ok) << many.error.toStdString();
    ASSERT_EQ(many.rows.size(), 300u);
    QSet<QString> seen;
    // The class leaves out I, O, 0 and 1: it allows A–H, J–N, P–Z and 2–9, exactly six of them,
    // anchored at both ends.
    const QRegularExpression shape(QStringLiteral("^[A-HJ-NP-Z2-9]{6}$"));
    for (const QStringList &row : many.rows) {
        EXPECT_TRUE(shape.match(row[0]).hasMatch()) << row[0].toStdString();
        seen.insert(row[0]);
    }
    // Every row passed the shape check, and 300 set entries from 300 rows means no two businesses
    // share an ID.
    EXPECT_EQ(seen.size(), 300);

    // A short ID given twice is refused by the unique key.
    const PgResult taken = as(QStringLiteral("service_role"), {},
                              QStringLiteral("insert into public.businesses (id, business_id) values ('x1', 'ABCDEF'), "
                                             "('x2', 'ABCDEF')"));
    // 23505 is PostgreSQL's unique_violation state. as() rolls back, so neither x1 nor x2 survives
    // even if the key failed to refuse.
    EXPECT_EQ(taken.sqlState, QStringLiteral("23505"));
}

TEST_F(SchemaTest, LinkingAnExistingAccountIsTheOwnersAloneAndCheckedFirst)
{
    const QString business = world().businessA();
    const QString outsiderEmail = QStringLiteral("c0000000-1@example.com");
    // Calls the linking function as `who`, then reads the outsider's role in business A. A null
    // QString is sent as SQL null rather than as an empty literal, which the "no role" case needs.
    const auto link = [&](Who who, const QString &email, const QString &role) {
        return asAccount(who,
                         QStringLiteral("select public.link_existing_employee(%1, %2, %3); "
                                        "select role from public.business_members where business_id = %2 and "
                                        "user_id = 'c0000000-0000-4000-8000-000000000001'")
                             .arg(literal(email), literal(business), role.isNull() ? QStringLiteral("null") : literal(role)));
    };
    const struct {
        const char *what;
        Who caller;
        QString email;
        QString role;
        const char *sqlState;  // nullptr: linked with `role`
    } cases[] = {
        {"the owner links as staff", Who::OwnerA, outsiderEmail, QStringLiteral("staff"), nullptr},
        {"any of the four roles", Who::OwnerA, outsiderEmail, QStringLiteral("delivery"), nullptr},
        {"e-mail in another case", Who::OwnerA, outsiderEmail.toUpper(), QStringLiteral("cashier"), nullptr},
        {"a manager of the business", Who::ManagerA, outsiderEmail, QStringLiteral("staff"), "42501"},
        {"a staff member", Who::StaffA, outsiderEmail, QStringLiteral("staff"), "42501"},
        {"another business's owner", Who::OwnerB, outsiderEmail, QStringLiteral("staff"), "42501"},
        {"the account itself", Who::Outsider, outsiderEmail, QStringLiteral("manager"), "42501"},
        {"the anonymous key", Who::Anonymous, outsiderEmail, QStringLiteral("staff"), "42501"},
        {"an unknown e-mail", Who::OwnerA, QStringLiteral("nobody@example.com"), QStringLiteral("staff"), "P0001"},
        {"the owner role", Who::OwnerA, outsiderEmail, QStringLiteral("owner"), "P0001"},
        {"a made-up role", Who::OwnerA, outsiderEmail, QStringLiteral("admin"), "P0001"},
        {"no role", Who::OwnerA, outsiderEmail, QString(), "P0001"},
        {"the owner's own account", Who::OwnerA, QStringLiteral("a0000000-1@example.com"), QStringLiteral("staff"),
         "P0001"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const PgResult result = link(c.caller, c.email, c.role);
        // 42501 is insufficient_privilege. P0001 is the state of a plpgsql RAISE EXCEPTION with no
        // code of its own, so bad input is expected to be raised by the function rather than
        // refused by a privilege check.
        if (c.sqlState) {
            EXPECT_FALSE(result.ok);
            EXPECT_EQ(result.sqlState, QString::fromLatin1(c.sqlState)) << result.error.toStdString();
        } else {
            ASSERT_TRUE(result.ok) << result.error.toStdString();
            // Each case runs in its own rolled-back transaction, so a success case starts from an
            // outsider with no membership, and the select returns the role just linked.
            EXPECT_EQ(result.value(), c.role);
        }
    }

    // Linking a member again changes only the role.
    const PgResult again = asAccount(
        Who::OwnerA,
        QStringLiteral("select public.link_existing_employee('a0000000-3@example.com', %1, 'manager'); "
                       "select role, count(*) over () from public.business_members where business_id = %1 and "
                       "user_id = %2")
            .arg(literal(business), literal(world().account(Who::StaffA))));
    ASSERT_TRUE(again.ok) << again.error.toStdString();
    // count(*) over () counts every matching row. "1" therefore shows that linking StaffA's
    // address again replaced the role instead of adding a second membership.
    EXPECT_EQ(again.value(0, 0), QStringLiteral("manager"));
    EXPECT_EQ(again.value(0, 1), QStringLiteral("1"));

    // Fixed search path and definer rights: a caller's own objects cannot
    // stand in for the ones it reads.
    const PgResult definition = pg().exec(QStringLiteral(
        "select prosecdef, array_to_string(proconfig, ',') from pg_proc where proname = 'link_existing_employee'"));
    ASSERT_TRUE(definition.ok);
    // prosecdef is "t" for a SECURITY DEFINER function, and proconfig holds its SET clauses, which
    // are expected to be exactly an empty search_path.
    EXPECT_EQ(definition.value(0, 0), QStringLiteral("t"));
    EXPECT_EQ(definition.value(0, 1), QStringLiteral("search_path=\"\""));
}

// One account, one business: who can put whom into a business, by the
// linking function and by a direct insert alike, and who can leave.
TEST_F(SchemaTest, AnAccountIsPutOnlyIntoOneBusinessAndMayLeaveIt)
{
    const QString a = world().businessA(), b = world().businessB();
    const QString fresh = QStringLiteral("f0000000-0000-4000-8000-000000000001");
    // A setup runs as the superuser before the statement, so this account exists only within one
    // case's transaction.
    const QString freshAccount = QStringLiteral("insert into auth.users (id, email) values (%1, 'fresh@example.com')")
                                     .arg(literal(fresh));
    // freshInB also makes the new account a staff member of business B, so a later attempt on A
    // meets an account that already belongs elsewhere.
    const QString freshInB = freshAccount
        + QStringLiteral("; insert into public.business_members (business_id, user_id, role) values (%1, %2, 'staff')")
              .arg(literal(b), literal(fresh));
    // The select skips the seeded cashier, so a row comes back only when a new cashier membership
    // appeared in A. A refusal is either an error or no rows.
    const auto link = [&](const QString &email) {
        return QStringLiteral("select public.link_existing_employee(%1, %2, 'cashier'); "
                              "select user_id from public.business_members where business_id = %2 and role = 'cashier' "
                              "and user_id <> %3")
            .arg(literal(email), literal(a), literal(world().account(Who::CashierA)));
    };
    // `returning user_id` makes an allowed insert yield one row. The cases pass
    // world().businessB() here as OwnerB's account id.
    const auto insert = [&](const QString &account) {
        return QStringLiteral("insert into public.business_members (business_id, user_id, role) values (%1, %2, "
                              "'cashier') returning user_id")
            .arg(literal(a), literal(account));
    };
    const struct {
        const char *what;
        QString role;  // "authenticated" as `who`, or the platform's own role
        Who who;
        QString setup;
        QString statement;
        // True when the statement must succeed and return at least one row.
        bool allowed;
    } cases[] = {
        {"a fresh account, linked", {}, Who::OwnerA, freshAccount, link(QStringLiteral("fresh@example.com")), true},
        {"a fresh account, inserted", {}, Who::OwnerA, freshAccount, insert(fresh), true},
        {"another business's owner, linked", {}, Who::OwnerA, {}, link(emailOf(Who::OwnerB)), false},
        {"another business's owner, inserted", {}, Who::OwnerA, {}, insert(world().businessB()), false},
        {"another business's owner, by the platform", QStringLiteral("service_role"), Who::OwnerA, {},
         insert(world().businessB()), false},
        {"a member of another business, linked", {}, Who::OwnerA, freshInB, link(QStringLiteral("fresh@example.com")),
         false},
        {"a member of another business, inserted", {}, Who::OwnerA, freshInB, insert(fresh), false},
        {"a member of A into B, linked", {}, Who::OwnerB, {},
         QStringLiteral("select public.link_existing_employee(%1, %2, 'staff'); select 1")
             .arg(literal(emailOf(Who::StaffA)), literal(b)),
         false},
        {"the owner into its own business", {}, Who::OwnerA, {}, insert(world().businessA()), false},
        {"a staff member leaves", {}, Who::StaffA, {},
         QStringLiteral("delete from public.business_members where user_id = %1 returning id")
             .arg(literal(world().account(Who::StaffA))),
         true},
        {"a manager leaves", {}, Who::ManagerA, {},
         QStringLiteral("delete from public.business_members where user_id = %1 returning id")
             .arg(literal(world().account(Who::ManagerA))),
         true},
        {"a manager moves a cashier's membership to another account", {}, Who::ManagerA, {},
         QStringLiteral("update public.business_members set user_id = %1 where user_id = %2 returning id")
             .arg(literal(world().account(Who::Outsider)), literal(world().account(Who::CashierA))),
         false},
        {"the platform moves a membership to another business", QStringLiteral("service_role"), Who::OwnerA, {},
         QStringLiteral("update public.business_members set business_id = %1 where user_id = %2 returning id")
             .arg(literal(b), literal(world().account(Who::CashierA))),
         false},
        {"a fresh account opens a business", {}, Who::Outsider, {},
         QStringLiteral("insert into public.businesses (id, name) values (%1, 'New') returning id")
             .arg(literal(world().account(Who::Outsider))),
         true},
        {"a member opens a business", {}, Who::StaffA, {},
         QStringLiteral("insert into public.businesses (id, name) values (%1, 'Own') returning id")
             .arg(literal(world().account(Who::StaffA))),
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // An empty role takes the ordinary per-account path. Otherwise the named role runs with
        // the account's id, as in the service_role cases.
        const PgResult result = c.role.isEmpty() ? asAccount(c.who, c.statement, c.setup)
                                                 : as(c.role, world().account(c.who), c.statement, c.setup);
        // Without this, a broken setup would count as a refusal and hide itself.
        ASSERT_FALSE(result.error.startsWith(QStringLiteral("setup failed"))) << result.error.toStdString();
        // A refusal may surface as an error or as zero rows, the way row security filters rows, so
        // either one counts as not allowed.
        EXPECT_EQ(result.ok && !result.rows.empty(), c.allowed) << result.error.toStdString();
        if (!c.allowed && !result.ok) {
            // An error refusal must be a privilege error and not some other failure such as a
            // constraint.
            EXPECT_EQ(result.sqlState, QStringLiteral("42501")) << result.error.toStdString();
        }
    }
}

// The sign-in finds an owner's business by its id; a business row names
// no address but its owner's, so no one can pass another's address off as
// a business of theirs.
TEST_F(SchemaTest, ABusinessCarriesOnlyItsOwnersAddress)
{
    const QString a = world().businessA();
    const auto setEmail = [&](const QString &email) {
        return QStringLiteral("update public.businesses set email = %1 where id = %2 returning id")
            .arg(literal(email), literal(a));
    };
    // The first case upper-cases the owner's own address, so the rule is expected to compare
    // addresses without regard to case.
    const struct {
        const char *what;
        Who who;
        QString statement;
        bool allowed;
    } cases[] = {
        {"the owner's own address", Who::OwnerA, setEmail(emailOf(Who::OwnerA).toUpper()), true},
        {"no address", Who::OwnerA, setEmail(QString()), true},
        {"another account's address", Who::OwnerA, setEmail(emailOf(Who::OwnerB)), false},
        {"an address of no account", Who::OwnerA, setEmail(QStringLiteral("nobody@example.com")), false},
        {"a new business with another's address", Who::Outsider,
         QStringLiteral("insert into public.businesses (id, name, email) values (%1, 'Mine', %2) returning id")
             .arg(literal(world().account(Who::Outsider)), literal(emailOf(Who::OwnerA))),
         false},
        {"a new business with its owner's address", Who::Outsider,
         QStringLiteral("insert into public.businesses (id, name, email) values (%1, 'Mine', %2) returning id")
             .arg(literal(world().account(Who::Outsider)), literal(emailOf(Who::Outsider))),
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const PgResult result = asAccount(c.who, c.statement);
        // `returning id` yields a row only when the write went through. The SQLSTATE of a refusal
        // is not checked here, unlike in the membership cases.
        EXPECT_EQ(result.ok && !result.rows.empty(), c.allowed) << result.error.toStdString();
    }
}

TEST_F(SchemaTest, StorageObjectsAreWrittenOnlyByOwnersAndManagersUnderTheirBusinessIds)
{
    const QString a = world().businessA(), b = world().businessB();
    // Each name is a folder, then the business id followed by an underscore. The cases vary the
    // role, the bucket, the folder depth and the character after the id.
    const struct {
        const char *what;
        Who who;
        const char *bucket;
        QString name;
        bool allowed;
    } cases[] = {
        {"own product photo", Who::OwnerA, "inventory_images", QStringLiteral("items/%1_1700000000000.jpg").arg(a), true},
        {"own shop logo", Who::OwnerA, "shop_logos", QStringLiteral("logos/%1_1700000000000.jpg").arg(a), true},
        {"a manager's photo for the business", Who::ManagerA, "inventory_images",
         QStringLiteral("items/%1_5.jpg").arg(a), true},
        {"a staff member's photo", Who::StaffA, "inventory_images", QStringLiteral("items/%1_5.jpg").arg(a), false},
        {"a cashier's shop logo", Who::CashierA, "shop_logos", QStringLiteral("logos/%1_6.jpg").arg(a), false},
        {"a rider's photo", Who::DeliveryA, "inventory_images", QStringLiteral("items/%1_7.jpg").arg(a), false},
        {"named for another business", Who::OwnerA, "inventory_images", QStringLiteral("items/%1_1.jpg").arg(b), false},
        {"own id as the folder only", Who::OwnerA, "shop_logos", QStringLiteral("%1/%2_1.jpg").arg(a, b), false},
        {"own id without the separator", Who::OwnerA, "shop_logos", QStringLiteral("logos/%1x.jpg").arg(a), false},
        {"own id without a folder", Who::OwnerA, "shop_logos", QStringLiteral("%1_1.jpg").arg(a), false},
        {"deeper folders", Who::OwnerA, "shop_logos", QStringLiteral("logos/2026/%1_1.jpg").arg(a), true},
        {"an account of no business", Who::Outsider, "shop_logos",
         QStringLiteral("logos/%1_1.jpg").arg(world().account(Who::Outsider)), false},
        {"the anonymous key", Who::Anonymous, "shop_logos", QStringLiteral("logos/%1_1.jpg").arg(a), false},
        {"a bucket of no rule", Who::OwnerA, "other", QStringLiteral("x/%1_1.jpg").arg(a), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The setup makes an 'other' bucket, so that case is refused for want of a rule rather
        // than for a missing bucket. `on conflict do nothing` keeps the setup from failing if the
        // bucket exists already.
        const PgResult result = asAccount(
            c.who,
            QStringLiteral("insert into storage.objects (bucket_id, name) values (%1, %2) returning name")
                .arg(literal(QString::fromLatin1(c.bucket)), literal(c.name)),
            QStringLiteral("insert into storage.buckets (id, name) values ('other', 'other') on conflict do nothing"));
        EXPECT_EQ(result.ok && !result.rows.empty(), c.allowed) << result.error.toStdString();
    }

    // Both buckets are public; another business's files are not listed.
    const PgResult buckets = pg().exec(QStringLiteral(
        "select string_agg(id, ',' order by id) from storage.buckets where public and id in "
        "('inventory_images', 'shop_logos')"));
    // string_agg over the public buckets lists both names only if both are public.
    EXPECT_EQ(buckets.value(), QStringLiteral("inventory_images,shop_logos"));
    // The setup stores a logo named for business A as the superuser. OwnerB's unfiltered select
    // must then return no rows at all.
    const PgResult listed = asAccount(Who::OwnerB, QStringLiteral("select name from storage.objects"),
                                      QStringLiteral("insert into storage.objects (bucket_id, name) values "
                                                     "('shop_logos', 'logos/%1_1.jpg')")
                                          .arg(a));
    ASSERT_TRUE(listed.ok) << listed.error.toStdString();
    EXPECT_TRUE(listed.rows.empty());
}

TEST_F(SchemaTest, LookupsBeforeMembershipAnswerOneValueAndListNothing)
{
    // This read goes straight to the table as the superuser, outside any role, to learn A's short
    // ID.
    const QString shortId = pg().exec(QStringLiteral("select business_id from public.businesses where id = %1")
                                          .arg(literal(world().businessA())))
                                .value();
    ASSERT_FALSE(shortId.isEmpty());

    // The employee sign-in's check, by an account that is not a member.
    const PgResult found = asAccount(Who::Outsider, QStringLiteral("select public.business_id_for_code(%1)").arg(literal(shortId)));
    ASSERT_TRUE(found.ok) << found.error.toStdString();
    // The outsider is not a member of A, yet it gets A's id back from the short ID.
    EXPECT_EQ(found.value(), world().businessA());
    // 'ZZZZZZ' fits the short ID shape, and the test expects a null answer for it, not an error.
    const PgResult unknown = asAccount(Who::Outsider, QStringLiteral("select public.business_id_for_code('ZZZZZZ') is null"));
    EXPECT_EQ(unknown.value(), QStringLiteral("t"));
    // The anonymous key must fail outright here, not merely get a null.
    EXPECT_FALSE(asAccount(Who::Anonymous, QStringLiteral("select public.business_id_for_code(%1)").arg(literal(shortId))).ok);

    // Registration's check, before any account exists. A business keeps
    // the address its owner had when the owner's account moves to another.
    const QString moved = QStringLiteral("update auth.users set email = 'moved@example.com' where id = %1")
                              .arg(literal(world().businessB()));
    // The expected answer is "account" when an account holds the address, "business" when only a
    // business row does, and empty when neither does. The `moved` setup changes OwnerB's account
    // address, so the seeded Shop B row is left as the only holder of the old one.
    const struct {
        const char *email;
        const char *answer;
        QString setup;
    } registrations[] = {
        {"a0000000-3@example.com", "account", {}},
        {"A0000000-3@EXAMPLE.COM", "account", {}},
        {"b0000000-1@example.com", "account", {}},
        {"b0000000-1@example.com", "business", moved},
        {"new@example.com", "", {}},
    };
    for (const auto &r : registrations) {
        // The trace includes the setup because the same address appears twice, with different
        // setups.
        SCOPED_TRACE(std::string(r.email) + " " + r.setup.toStdString());
        const PgResult answer =
            asAccount(Who::Anonymous, QStringLiteral("select coalesce(public.registered_email(%1), '')")
                                          .arg(literal(QString::fromLatin1(r.email))), r.setup);
        ASSERT_TRUE(answer.ok) << answer.error.toStdString();
        EXPECT_EQ(answer.value(), QString::fromLatin1(r.answer));
    }

    // Nothing else answers the anonymous key: no table, no other function.
    for (const QString &statement :
         {QStringLiteral("select email from public.profiles"), QStringLiteral("select email from public.businesses"),
          QStringLiteral("select public.member_business_ids()"),
          QStringLiteral("select public.link_existing_employee('x@example.com', 'y', 'staff')")}) {
        SCOPED_TRACE(statement.toStdString());
        const PgResult result = asAccount(Who::Anonymous, statement);
        // Either outcome counts as refusal, since row security turns a denied read into an empty
        // result rather than an error.
        EXPECT_TRUE(!result.ok || result.rows.empty());
    }
}

TEST_F(SchemaTest, RowSecurityCoversEveryTableAndRealtimeTheSyncedOnes)
{
    // Lists every ordinary table (relkind 'r') in public that has row security off. coalesce makes
    // a fully guarded schema read as an empty string instead of null.
    const PgResult unguarded = pg().exec(QStringLiteral(
        "select coalesce(string_agg(relname, ','), '') from pg_class where relnamespace = 'public'::regnamespace "
        "and relkind = 'r' and not relrowsecurity"));
    ASSERT_TRUE(unguarded.ok);
    EXPECT_EQ(unguarded.value(), QString());

    // The public tables in the supabase_realtime publication, sorted by name.
    const PgResult published = pg().exec(QStringLiteral(
        "select tablename from pg_publication_tables where pubname = 'supabase_realtime' and schemaname = 'public' "
        "order by tablename"));
    ASSERT_TRUE(published.ok);
    QStringList tables;
    for (const QStringList &row : published.rows)
        tables << row[0];
    // Sorting the expected list makes it comparable to the query's ordered rows.
    QStringList expected = syncedTables();
    expected.sort();
    EXPECT_EQ(tables, expected);
}

} // namespace
} // namespace qv::backend::test
