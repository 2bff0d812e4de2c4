// Every field that takes an amount refuses a minus sign wherever it stands,
// since the money parse keeps only digits and points and "-50" would be
// taken as 50. Each row is the reading one field uses.
#include "core/utils/amount_checks.h"
#include "core/catalogue/service_rules.h"
#include "core/expenses/expense_rules.h"
#include "core/inventory/stock_rules.h"
#include "core/shifts/shift_figures.h"
#include "core/utils/money_utils.h"

#include <gtest/gtest.h>

#include <functional>

using namespace qv;

TEST(MoneyFields, EveryAmountFieldRefusesAMinusSign)
{
    // Whether the field takes the text.
    using Takes = std::function<bool(const QString &)>;
    const std::pair<const char *, Takes> fields[] = {
        {"payment and new-order amounts (received, discount, delivery fee, custom add-on price)",
         [](const QString &t) { return !hasMinusSign(t) && MoneyUtils::tryParse(t).has_value(); }},
        {"expense amount", [](const QString &t) { return !expenses::amountRefusal(t); }},
        {"shift opening and counted cash", [](const QString &t) { return shifts::cashAmountOf(t).has_value(); }},
        {"stock item selling price", [](const QString &t) { return inventory::readPrice(t).has_value(); }},
        {"service price and minimum charge",
         [](const QString &t) { return !catalogue::readAmount(t, QStringLiteral("x")).problem; }},
    };
    const char *refused[] = {"-50", "50-", "₱ -1.00", "−5", " -0.50", "-500"};
    for (const auto &[field, takes] : fields) {
        SCOPED_TRACE(field);
        EXPECT_TRUE(takes(QStringLiteral("50"))) << "a plain amount is taken";
        for (const char *text : refused)
            EXPECT_FALSE(takes(QString::fromUtf8(text))) << text;
    }
}

TEST(MoneyFields, ShiftCashIsReadAsTyped)
{
    const std::pair<const char *, std::optional<qint64>> cases[] = {
        {"", 0}, {"500", 50000}, {"1,250.50", 125050}, {"-500", std::nullopt}, {"500-", std::nullopt},
        {"1.2.3", std::nullopt},
    };
    for (const auto &[text, centavos] : cases)
        EXPECT_EQ(shifts::cashAmountOf(QString::fromUtf8(text)), centavos) << text;
}
