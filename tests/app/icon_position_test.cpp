#include "app/icon_position.h"

#include <gtest/gtest.h>

// A 32-pixel icon in client areas of several widths: the offset is
// (width - icon + 1) / 2, truncated toward zero, never floored.
TEST(IconPosition, CentresWithTruncationTowardZero)
{
    struct Case {
        int clientExtent;
        int expected;
    };
    const Case cases[] = {{36, 2}, {30, 0}, {29, -1}, {32, 0},
                          {33, 1}, {31, 0}, {27, -2}, {0, -15}};
    for (const Case& c : cases)
        EXPECT_EQ(CenteredIconOffset(c.clientExtent, 32), c.expected) << c.clientExtent;
}

TEST(IconPosition, TakesEachAxisOnItsOwn)
{
    const IconPosition at = CenteredIconPosition(36, 29, 32, 32);
    EXPECT_EQ(at.x, 2);
    EXPECT_EQ(at.y, -1);
}
