/*
 * Tests MoneyUtils, which turns centavo counts into peso text and typed text back into centavos.
 * Every format and parse case runs once under an en_US default locale and once under de_DE, so any
 * use of the system locale's separators shows up as a failure. Separate tests cover tryParse,
 * which tells a malformed number apart from zero, and truncatedCentavos, which turns a double sum
 * into a qint64.
 */
#include "core/utils/amount_checks.h"
#include "core/utils/money_utils.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <limits>

using qv::MoneyUtils;

namespace {

// Formatting must not follow the system locale; run every case under de_DE
// too (which would give "1.234,56").
class MoneyUtilsLocale : public ::testing::TestWithParam<QLocale::Language> {
protected:
    // The current default locale is saved before it is replaced, so TearDown can restore it and
    // later tests do not run under German.
    void SetUp() override
    {
        _previous = QLocale();
        // Any parameter other than German maps to en_US.
        QLocale::setDefault(GetParam() == QLocale::German ? QLocale(QLocale::German, QLocale::Germany)
                                                          : QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override { QLocale::setDefault(_previous); }

private:
    QLocale _previous;
};

} // namespace

TEST_P(MoneyUtilsLocale, FormatsCentavosAsPesos)
{
    // The sign follows the peso sign. The qint64 minimum is included because its magnitude does
    // not fit in qint64, so a format that negated first would overflow.
    const struct {
        qint64 centavos;
        const char *expected;
    } cases[] = {
        {123456, "₱1,234.56"},
        {5, "₱0.05"},
        {0, "₱0.00"},
        {-150, "₱-1.50"},
        {-5, "₱-0.05"},
        {100, "₱1.00"},
        {99999, "₱999.99"},
        {100000, "₱1,000.00"},
        {100000000, "₱1,000,000.00"},
        {std::numeric_limits<qint64>::max(), "₱92,233,720,368,547,758.07"},
        {std::numeric_limits<qint64>::min(), "₱-92,233,720,368,547,758.08"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MoneyUtils::format(c.centavos), QString::fromUtf8(c.expected)) << c.centavos;
}

TEST_P(MoneyUtilsLocale, ParsesTypedTextToCentavos)
{
    // Worked roundings: "0.015" gives 1.5 centavos, rounded to 2. "0.004" gives 0.4, rounded to 0.
    // Spaces are dropped, so " 2 500 " reads as 2500 pesos, or 250000 centavos. Text with no
    // number, an out-of-range amount and non-ASCII digits all read as 0.
    const struct {
        const char *text;
        qint64 centavos;
    } cases[] = {
        {"₱1,234.56", 123456},
        {"12.5", 1250},
        {".5", 50},
        {"7.", 700},
        {"-20", 2000}, // the sign is dropped with every other non-digit
        {"abc", 0},
        {"", 0},
        {".", 0},
        {"0.015", 2},
        {"19.99", 1999},
        {"1.005", 100}, // 1.005 * 100 lies just below 100.5 in double arithmetic
        {"1,000", 100000},
        {"0.005", 1},
        {"0.004", 0},
        {" 2 500 ", 250000},
        {"1.2.3", 0}, // no number: 0 rather than a failure while typing
        {"..", 0},
        {"99999999999999999999", 0}, // beyond the range of an amount
        {"١٢", 0},                   // only ASCII digits count
    };
    for (const auto &c : cases)
        EXPECT_EQ(MoneyUtils::parse(QString::fromUtf8(c.text)), c.centavos) << c.text;
}

// Each TEST_P above is instantiated once per listed language.
INSTANTIATE_TEST_SUITE_P(SystemLocales, MoneyUtilsLocale, ::testing::Values(QLocale::English, QLocale::German));

// Where parse gives 0 for "1.2.3", tryParse gives nullopt; a lone point still counts as a number
// and reads as 0.
TEST(MoneyUtils, TryParseTellsNoNumberApart)
{
    EXPECT_EQ(MoneyUtils::tryParse("1.2.3"), std::nullopt);
    EXPECT_EQ(MoneyUtils::tryParse("."), 0);
    EXPECT_EQ(MoneyUtils::tryParse("12.50"), 1250);
}

TEST(AmountChecks, TruncatedCentavosStopsAtTheEndsOfTheRange)
{
    // Sums are truncated toward zero (4997.5 to 4997, -1.9 to -1, -0.5 to 0). Values beyond
    // qint64, infinities included, clamp to its ends, and NaN gives 0.
    const std::pair<double, qint64> cases[] = {
        {4997.5, 4997},
        {-0.5, 0},
        {-1.9, -1},
        {9.3e18, std::numeric_limits<qint64>::max()},
        {std::numeric_limits<double>::infinity(), std::numeric_limits<qint64>::max()},
        {-9.3e18, std::numeric_limits<qint64>::min()},
        {-std::numeric_limits<double>::infinity(), std::numeric_limits<qint64>::min()},
        {std::nan(""), 0},
    };
    for (const auto &[sum, centavos] : cases)
        EXPECT_EQ(qv::truncatedCentavos(sum), centavos) << sum;
}
