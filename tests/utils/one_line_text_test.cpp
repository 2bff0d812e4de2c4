#include "core/utils/one_line_text.h"

#include <gtest/gtest.h>

using namespace qv;

// A name pasted from a note or a spreadsheet keeps its words but not its
// line breaks and tabs; spaces typed between words stay as typed.
TEST(OneLineName, JoinsLinesAndTrims)
{
    const struct {
        const char16_t *typed;
        const char16_t *joined;
        const char16_t *saved;
    } cases[] = {
        {u"Wash & Fold", u"Wash & Fold", u"Wash & Fold"},
        {u"Wash\nFold", u"Wash Fold", u"Wash Fold"},
        {u"Wash\r\nFold", u"Wash Fold", u"Wash Fold"},
        {u"Wash \n\t Fold", u"Wash Fold", u"Wash Fold"},
        {u"Wash\tFold", u"Wash Fold", u"Wash Fold"},
        {u"Wash  Fold", u"Wash  Fold", u"Wash  Fold"}, // two spaces hold no break: kept
        {u"Wash\u2028Fold\u2029Iron", u"Wash Fold Iron", u"Wash Fold Iron"},
        {u"\n Blue Door \n", u" Blue Door ", u"Blue Door"},
        {u"  Main Branch  ", u"  Main Branch  ", u"Main Branch"},
        {u"\n\t\r\n", u" ", u""},
        {u"", u"", u""},
    };
    for (const auto &c : cases) {
        const QString typed = QString::fromUtf16(c.typed);
        SCOPED_TRACE(typed.toStdString());
        EXPECT_EQ(joinLines(typed), QString::fromUtf16(c.joined));
        EXPECT_EQ(oneLineName(typed), QString::fromUtf16(c.saved));
    }
}
