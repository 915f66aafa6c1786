/*
 * Checks that ten column widths survive the trip through comma-separated text, and that damaged
 * text is repaired field by field.
 */
#include "app/ColumnWidths.h"

#include <gtest/gtest.h>

using namespace zarn;

TEST(ColumnWidths, ReadBackAsWritten) {
    const ColumnWidths widths{0, 0, 77, 0, 0, 0, 401, 0, 0, 9999};
    EXPECT_EQ(formatColumnWidths(widths), "0,0,77,0,0,0,401,0,0,9999");
    EXPECT_EQ(parseColumnWidths(formatColumnWidths(widths)), widths);
}

TEST(ColumnWidths, HandEditedTextNeverGivesAnUnusableWidth) {
    struct Case {
        const char* text;
        ColumnWidths widths;
    };
    // Empty, non-numeric and negative fields and 10000 give 0 without shifting their neighbours;
    // blanks around 60 are dropped, and an eleventh field is ignored.
    for (const Case& c : std::initializer_list<Case>{
             {"", {}},
             {"50", {50}},
             {"50,,x,-3,10000, 60 ", {50, 0, 0, 0, 0, 60}},
             {"1,2,3,4,5,6,7,8,9,10,11", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
         }) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseColumnWidths(QString::fromLatin1(c.text)), c.widths);
    }
}
