// The pure conversions between queued payloads, backend rows and the local
// JSON form.
#include "core/sync/sync_convert.h"
#include "core/sync/sync_engine.h"

#include <QByteArray>
#include <gtest/gtest.h>

#include <ctime>
#include <limits>

using namespace qv;
using json = nlohmann::ordered_json;

namespace {

// Runs with another zone for the life of the object.
class ZoneScope {
public:
    // Saves the current TZ value so the destructor can put it back once the scope ends.
    explicit ZoneScope(const char *zone)
        : _previous(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        // tzset makes the C library re-read TZ; without it the local-time conversions would keep
        // the zone they had already loaded.
        tzset();
    }
    // Restores the saved TZ and calls tzset again, so later tests see the zone they started with.
    ~ZoneScope()
    {
        qputenv("TZ", _previous);
        tzset();
    }

private:
    QByteArray _previous;
};

// Builds a wall-clock time in whatever zone is current, so the expected values follow the TZ in
// force and are not fixed epoch numbers.
qint64 localMs(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::LocalTime).toMSecsSinceEpoch();
}

} // namespace

TEST(SanitizeForSupabase, KeysAndValues)
{
    // TZ is Asia/Manila (+08:00, no daylight saving) for every test.
    struct Case {
        const char *name;
        json payload;
        json expected;
    };
    // The Z case and the +08:00 case name the same instant, 02:00Z being 10:00 at +08:00, so both
    // expect 1709258400000 plus their own milliseconds.
    const std::vector<Case> cases{
        {"camel keys become snake case; snake keys stay",
         json{{"businessId", "b"}, {"gcashQrPath", "p"}, {"order_number", "n"}},
         json{{"business_id", "b"}, {"gcash_qr_path", "p"}, {"order_number", "n"}}},
        {"syncStatus and rowid are dropped", json{{"id", "x"}, {"syncStatus", "pending"}, {"rowid", 4}},
         json{{"id", "x"}}},
        {"a bool under a key ending in date is kept", json{{"showDate", true}}, json{{"show_date", true}}},
        {"integer milliseconds are copied", json{{"createdAt", 1700000000123LL}},
         json{{"created_at", 1700000000123LL}}},
        {"ISO text without zone is local time", json{{"updated_at", "2024-03-01T10:00:00"}},
         json{{"updated_at", localMs(2024, 3, 1, 10, 0, 0)}}},
        {"ISO text with milliseconds and Z is UTC", json{{"updatedAt", "2024-03-01T02:00:00.250Z"}},
         json{{"updated_at", 1709258400250LL}}},
        {"ISO text with an offset", json{{"releaseDate", "2024-03-01T10:00:00+08:00"}},
         json{{"release_date", 1709258400000LL}}},
        {"a date alone is local midnight", json{{"expenseDate", "2024-03-01"}},
         json{{"expense_date", localMs(2024, 3, 1, 0, 0, 0)}}},
        {"unreadable date text becomes null", json{{"createdAt", "not a date"}}, json{{"created_at", nullptr}}},
        {"null under a date key stays null", json{{"lastOrderDate", nullptr}}, json{{"last_order_date", nullptr}}},
        {"text under other keys is untouched", json{{"name", "2024-03-01"}, {"status", "ready"}},
         json{{"name", "2024-03-01"}, {"status", "ready"}}},
        {"a movement's date key counts", json{{"date", "2024-03-01T10:00:00"}},
         json{{"date", localMs(2024, 3, 1, 10, 0, 0)}}},
    };
    // The case name is streamed into each failure so the failing row can be identified.
    for (const Case &c : cases)
        EXPECT_EQ(SyncEngine::_sanitizeForSupabase(c.payload), c.expected) << c.name;
}

TEST(SanitizeForSupabase, KeepsKeyOrder)
{
    const json out = SyncEngine::_sanitizeForSupabase(json{{"id", "x"}, {"businessId", "b"}, {"totalAmount", 5}});
    // Comparing the dumped text pins the key order: id stays first and each renamed key keeps its
    // place.
    EXPECT_EQ(out.dump(), R"({"id":"x","business_id":"b","total_amount":5})");
}

TEST(ConvertSupabaseToLocal, KeysAndValues)
{
    // The 42 ms checks that the text form writes milliseconds as three digits, ".042".
    const qint64 ms = localMs(2024, 3, 1, 10, 5, 7, 42);
    struct Case {
        const char *name;
        json row;
        json expected;
    };
    const std::vector<Case> cases{
        {"snake columns become camel keys", json{{"business_id", "b"}, {"gcash_qr_path", "p"}, {"id", "x"}},
         json{{"businessId", "b"}, {"gcashQrPath", "p"}, {"id", "x"}}},
        {"integer milliseconds become local ISO text", json{{"updated_at", ms}},
         json{{"updatedAt", "2024-03-01T10:05:07.042"}}},
        {"all-digit text is milliseconds too", json{{"created_at", std::to_string(ms)}},
         json{{"createdAt", "2024-03-01T10:05:07.042"}}},
        {"ISO text from the backend is copied", json{{"release_date", "2024-03-01T10:05:07Z"}},
         json{{"releaseDate", "2024-03-01T10:05:07Z"}}},
        {"null and bools are copied", json{{"last_order_date", nullptr}, {"show_date", true}},
         json{{"lastOrderDate", nullptr}, {"showDate", true}}},
        {"a movement's date is copied unchanged", json{{"date", ms}}, json{{"date", ms}}},
        {"digits under other columns stay text", json{{"phone", "09171234567"}}, json{{"phone", "09171234567"}}},
        {"a key sent in both forms keeps the later value", json{{"order_number", "a"}, {"orderNumber", "b"}},
         json{{"orderNumber", "b"}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SyncEngine::_convertSupabaseToLocal(c.row), c.expected) << c.name;
}

// A pulled page hands its rows over: the moved form gives what the copy
// gives, and a row it refuses is left as it came, for the log to name it.
TEST(ConvertSupabaseToLocal, AMovedRowConvertsAsACopy)
{
    // The second row holds odd underscore placements and a key sent in both forms; the empty array
    // checks a value that is not an object at all.
    const json rows[] = {
        json{{"id", "o1"}, {"business_id", "b"}, {"order_number", "QV-1"}, {"created_at", 1709258707042LL},
             {"updated_at", "1709258707042"}, {"release_date", nullptr}, {"estimated_completion_date", "2024-03-01"},
             {"special_instructions", "Fold neatly"}, {"is_deleted", false}, {"total_amount", 150}},
        json{{"order_number", "a"}, {"orderNumber", "b"}, {"_at", 5}, {"x_", "y"}, {"a__b", 1}, {"tax_rate", 0.5}},
        json::array(),
    };
    for (const json &row : rows) {
        // Both inbound date modes are tried, so moving must match copying whichever way dates are
        // handled.
        for (const auto dates : {sync::InboundDates::EpochMillis, sync::InboundDates::LocalText}) {
            json moved = row;
            // The moved-from row is converted first, so the copy on the right is built from the
            // untouched original.
            EXPECT_EQ(sync::convertSupabaseToLocal(std::move(moved), dates), sync::convertSupabaseToLocal(row, dates))
                << row.dump();
        }
    }
    // The largest qint64 lies outside the years ISO text can hold, so this row is refused.
    const json refused{{"id", "o2"}, {"name", "Kept whole"}, {"created_at", std::numeric_limits<qint64>::max()}};
    json moved = refused;
    EXPECT_THROW(sync::convertSupabaseToLocal(std::move(moved), sync::InboundDates::EpochMillis), std::out_of_range);
    // After the throw the moved row still equals the original, so a failing conversion leaves its
    // input whole.
    EXPECT_EQ(moved, refused);
}

// Years 1 to 9999 of UTC, to the millisecond.
TEST(ConvertSupabaseToLocal, DatesOutsideTheYearsOfISOTextFail)
{
    // Each bound is paired with the millisecond just past it, one inside and one outside the
    // range.
    const struct {
        qint64 ms;
        bool fits;
    } cases[] = {
        {-62135596800000LL, true},  {-62135596800001LL, false}, {253402300799999LL, true},
        {253402300800000LL, false}, {std::numeric_limits<qint64>::max(), false}, {std::numeric_limits<qint64>::min(), false},
    };
    for (const auto &c : cases) {
        const json row{{"created_at", c.ms}};
        // Rows that fit go through the free function with epoch milliseconds; rows that do not fit
        // go through the engine's conversion to local text, which must throw out_of_range.
        if (c.fits)
            EXPECT_NO_THROW(sync::convertSupabaseToLocal(row, sync::InboundDates::EpochMillis)) << c.ms;
        else
            EXPECT_THROW(SyncEngine::_convertSupabaseToLocal(row), std::out_of_range) << c.ms;
    }
}

// Every instant goes out as milliseconds and comes back as the same instant,
// also around the daylight-saving changes of a zone that has them; the stored
// form keeps the milliseconds, because local text without a zone names two
// instants in the hour that repeats.
TEST(ConvertSupabaseToLocal, RoundTripUnderDaylightSaving)
{
    // New York has daylight saving, unlike the Manila zone the other tests use, so the repeated
    // and skipped hours can be reached.
    ZoneScope zone("America/New_York");
    const QDateTime fallBackFirst = QDateTime::fromMSecsSinceEpoch(1699162200000LL, Qt::UTC);   // 01:30 EDT
    const QDateTime fallBackSecond = QDateTime::fromMSecsSinceEpoch(1699165800000LL, Qt::UTC);  // 01:30 EST
    const QDateTime springGap = QDateTime::fromMSecsSinceEpoch(1710054000000LL, Qt::UTC);       // 03:00 EDT
    for (const QDateTime &instant : {fallBackFirst, fallBackSecond, springGap}) {
        // toLocalTime changes only the zone, not the instant, so the local row carries the same
        // epoch milliseconds as the instant.
        const json local{{"updatedAt", instant.toLocalTime().toMSecsSinceEpoch()}};
        const json pushed = SyncEngine::_sanitizeForSupabase(local);
        // Integer milliseconds leave the sanitiser unchanged, whatever the zone.
        ASSERT_EQ(pushed["updated_at"], instant.toMSecsSinceEpoch());
        // In EpochMillis mode the stored integer comes back as it was, which keeps the two 01:30
        // instants apart.
        const json stored = sync::convertSupabaseToLocal(pushed, sync::InboundDates::EpochMillis);
        EXPECT_EQ(stored["updatedAt"], instant.toMSecsSinceEpoch()) << instant.toString(Qt::ISODate).toStdString();
    }
    // The text form is the local wall-clock time, the same for both 01:30s.
    EXPECT_EQ(sync::localIsoText(fallBackFirst.toMSecsSinceEpoch()), "2023-11-05T01:30:00.000");
    // Both instants give the same text, so converting that text back could only ever yield one of
    // them.
    EXPECT_EQ(sync::localIsoText(fallBackSecond.toMSecsSinceEpoch()), "2023-11-05T01:30:00.000");
    // Outside the repeated hour the text reads back as the same instant.
    const qint64 summer = 1719835200000LL;  // 2024-07-01 08:00 EDT
    // Without the EpochMillis mode the engine writes local ISO text.
    const json text = SyncEngine::_convertSupabaseToLocal(json{{"created_at", summer}});
    EXPECT_EQ(text["createdAt"], "2024-07-01T08:00:00.000");
    // Parsing that text as local time gives summer again, because July has no repeated hour.
    EXPECT_EQ(SyncEngine::_sanitizeForSupabase(json{{"createdAt", text["createdAt"]}})["created_at"], summer);
}
