/*
 * Tests PinHash. hash gives an "$argon2id$" string with a new salt on each call, and verify
 * accepts only the exact PIN against it. A stored string of bare digits counts as legacy and
 * matches only the identical PIN. The async pair is checked through test::await.
 */
#include "core/utils/pin_hash.h"
#include "support/await.h"

#include <gtest/gtest.h>

using namespace qv;

TEST(PinHash, StoredFormIsSaltedAndMatchesOnlyItsPin)
{
    const QString first = PinHash::hash("1234");
    const QString second = PinHash::hash("1234");
    EXPECT_FALSE(first.contains("1234"));
    EXPECT_TRUE(first.startsWith("$argon2id$"));
    // Because each call is salted, two hashes of one PIN differ, yet both verify.
    EXPECT_NE(first, second) << "a new salt every time";
    EXPECT_FALSE(PinHash::isLegacy(first));

    EXPECT_TRUE(PinHash::verify("1234", first));
    EXPECT_TRUE(PinHash::verify("1234", second));
    EXPECT_FALSE(PinHash::verify("1235", first));
    EXPECT_FALSE(PinHash::verify("", first));
    EXPECT_FALSE(PinHash::verify("12345", first));

    // The string produced by hashAsync is fed straight to verifyAsync, so the two async calls must
    // agree on the stored format.
    EXPECT_TRUE(test::await(PinHash::verifyAsync("1234", test::await(PinHash::hashAsync("1234")))));
}

TEST(PinHash, LegacyBareDigitsMatchExactly)
{
    struct Case {
        const char *pin;
        const char *stored;
        bool matches;
        bool legacy;
    };
    // Legacy means a non-empty, all-digit stored string. Empty text, letters, a leading space or a
    // bare "$argon2id$" prefix is neither legacy nor a match.
    const Case cases[] = {
        {"1234", "1234", true, true},
        {"1235", "1234", false, true},
        {"123", "1234", false, true},
        {"12345", "1234", false, true},
        {"", "", false, false},
        {"1234", "", false, false},
        {"abcd", "abcd", false, false},   // neither a hash nor a bare PIN
        {"1234", " 1234", false, false},
        {"$argon2id$x", "$argon2id$x", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.pin) + " / " + c.stored);
        EXPECT_EQ(PinHash::verify(c.pin, c.stored), c.matches);
        EXPECT_EQ(PinHash::isLegacy(c.stored), c.legacy);
    }
}
