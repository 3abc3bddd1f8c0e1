/*
 * Tests integer rectangles and points by their exact coordinates. Edges belong to a rectangle, so
 * two that share only an edge or a corner still intersect, and a point on the right edge is
 * inside. The operations change the object in place, so within a test each expected value builds
 * on the one before.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "util/KVRect.h"

TEST(KVRect, IntersectKeepsZeroWidthAndClearsDisjoint) {
    KVRect a(0, 0, 10, 10);
    // Touching at x = 10 leaves a rectangle of zero width there, while a gap of one clears all
    // four coordinates.
    a.intersect(KVRect(10, 0, 20, 10));
    EXPECT_EQ(a, KVRect(10, 0, 10, 10));
    KVRect b(0, 0, 10, 10);
    b.intersect(KVRect(11, 0, 20, 10));
    EXPECT_EQ(b, KVRect(0, 0, 0, 0));
    EXPECT_EQ(KVRect(0, 0, 10, 10).doesIntersect(KVRect(10, 10, 20, 20)), 1);
    EXPECT_EQ(KVRect(0, 0, 10, 10).doesIntersect(KVRect(11, 0, 20, 10)), 0);
    KVRect u(0, 0, 1, 1);
    u.unify(KVRect(-5, 3, 2, 9));
    EXPECT_EQ(u, KVRect(-5, 0, 2, 9));
}

TEST(KVRect, StayInsideBottomAndRightWin) {
    KVRect r(0, 0, 50, 50);
    // A size of 50 cannot fit into 20, so the right and bottom edges are aligned: 30 - 50 = -20.
    // The size is never changed.
    r.stayInside(KVRect(10, 10, 30, 30));
    EXPECT_EQ(r, KVRect(-20, -20, 30, 30));
    KVRect s(0, 0, 5, 5);
    s.stayInside(KVRect(10, 10, 30, 30));
    EXPECT_EQ(s, KVRect(10, 10, 15, 15));
}

TEST(KVRect, MovesAndSizes) {
    KVRect r(1, 2, 4, 8);
    r.moveTo(10, 20);
    EXPECT_EQ(r, KVRect(10, 20, 13, 26));
    r += KVPoint(1, 1);
    EXPECT_EQ(r.lefTop(), KVPoint(11, 21));
    r.setSize(KVPoint(5, 5));
    EXPECT_EQ(r.rigBot(), KVPoint(16, 26));
    r.shrink(2, 1);
    EXPECT_EQ(r, KVRect(13, 22, 14, 25));
    r.enlarge(2);
    EXPECT_EQ(r.getSize(), KVPoint(5, 7));
    EXPECT_EQ(KVRect(0, 0, 0, 5).isEmpty(), 1);
    KVRect inv(10, 10, 0, 0);
    inv.normalize();
    EXPECT_EQ(inv, KVRect(0, 0, 10, 10));
    // The last two arguments are width and height: 1 + 3 = 4 and 2 + 4 = 6.
    EXPECT_EQ(KVRectDim(1, 2, 3, 4), KVRect(1, 2, 4, 6));
    std::ostringstream o;
    o << KVRect(1, 2, 3, 4) << '|' << KVPoint(5, 6);
    EXPECT_EQ(o.str(), "1 2 3 4|5 6");
}

TEST(KVRect, ClipSegments) {
    KVRect r(0, 0, 10, 10);
    // A miss must leave both end points as they were. For the line x + y = 24 no side alone rules
    // it out, yet the farthest corner reaches only 20; x + y = 11 enters at (1, 10) and leaves at
    // (10, 1).
    struct Case {
        KVPoint a, b;
        int result;
        KVPoint ca, cb;
    } cases[] = {
        {{-10, 5}, {20, 5}, 1, {0, 5}, {10, 5}},
        {{-10, -5}, {-1, 20}, 0, {-10, -5}, {-1, 20}}, // wholly left
        {{2, 2}, {8, 8}, 1, {2, 2}, {8, 8}},
        {{5, -10}, {5, 20}, 1, {5, 0}, {5, 10}},
        {{-5, -5}, {15, 15}, 1, {0, 0}, {10, 10}},
        {{-5, 8}, {8, -5}, 1, {0, 3}, {3, 0}},
        {{-1, 25}, {25, -1}, 0, {-1, 25}, {25, -1}}, // passes the corner outside
        {{-1, 12}, {12, -1}, 1, {1, 10}, {10, 1}},
    };
    for (const Case& c : cases) {
        KVPoint a = c.a, b = c.b;
        EXPECT_EQ(r.clip(a, b), c.result);
        EXPECT_EQ(a, c.ca);
        EXPECT_EQ(b, c.cb);
    }
}

TEST(KVPoint, PartialOrderAndPins) {
    EXPECT_TRUE(KVPoint(1, 1) < KVPoint(2, 2));
    // Both coordinates must be smaller: 1 < 2 holds but 3 < 2 does not.
    EXPECT_FALSE(KVPoint(1, 3) < KVPoint(2, 2));
    EXPECT_TRUE(KVPoint(2, 2) <= KVPoint(2, 3));
    EXPECT_EQ(KVPoint(1, 2) + KVPoint(3, 4), KVPoint(4, 6));
    EXPECT_EQ(KVPinPoint(KVPoint(15, -3), KVRect(0, 0, 10, 10)), KVPoint(10, 0));
    // In an inverted rectangle no value fits both bounds, and the left and top ones win.
    EXPECT_EQ(KVPinPoint(KVPoint(5, 5), KVRect(10, 10, 0, 0)), KVPoint(10, 10));
    EXPECT_EQ(KVPointInRect(KVPoint(10, 0), KVRect(0, 0, 10, 10)), 1);
    EXPECT_EQ(KVPointInRect(KVPoint(11, 0), KVRect(0, 0, 10, 10)), 0);
    EXPECT_EQ(kgrZeroPoint, KVPoint(0, 0));
}
