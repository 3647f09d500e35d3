#include "Engine/Services/Polygon.h"

#include "Tests/Support/TestSupport.h"

#include <vector>

TEST(Polygon, ContainsPointByWindingNumber) {
    const std::vector<Vec2> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const std::vector<Vec2> clockwise = {{0, 10}, {10, 10}, {10, 0}, {0, 0}};
    // A star drawn in one stroke winds twice around its centre.
    const std::vector<Vec2> star = {{0, 10}, {6, -8}, {-9.5f, 3}, {9.5f, 3}, {-6, -8}};
    const std::vector<Vec2> far = {{1e6f, 1e6f}, {3e6f, 1e6f}, {3e6f, 3e6f}, {1e6f, 3e6f}};
    struct Case {
        const std::vector<Vec2>* polygon;
        Vec2 point;
        bool inside;
    };
    const Case cases[] = {
        {&square, {5, 5}, true},
        {&square, {15, 5}, false},
        {&square, {5, -1}, false},
        {&clockwise, {5, 5}, true},
        {&clockwise, {-5, 5}, false},
        {&star, {0, 0}, true},
        {&star, {0, 9}, true},
        {&star, {9, 9}, false},
        // Large world coordinates: the cross products pass 2^31.
        {&far, {2e6f, 2e6f}, true},
        {&far, {4e6f, 2e6f}, false},
        // Less than one unit of area from the right edge's line does not count for it.
        {&square, {10.05f, 5}, false},
        {&square, {9.95f, 5}, false},
        {&square, {9.85f, 5}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PolygonContainsPoint(c.point, c.polygon->data(), (unsigned)c.polygon->size()), c.inside)
            << c.point.x << ", " << c.point.y;
    EXPECT_FALSE(PolygonContainsPoint({0, 0}, nullptr, 0));
}

TEST(Polygon, CentroidAndLargestSquaredRadius) {
    const Vec2 points[] = {{0, 0}, {4, 0}, {4, 2}, {0, 2}, {2, 7}};
    float radiusSq = -1;
    Vec2 centre = PointSetCentroid(points, 5, &radiusSq);
    EXPECT_FLOAT_EQ(centre.x, 2);
    EXPECT_FLOAT_EQ(centre.y, 2.2f);
    EXPECT_FLOAT_EQ(radiusSq, 4.8f * 4.8f);

    centre = PointSetCentroid(points, 1, &radiusSq);
    EXPECT_EQ(centre.x, 0);
    EXPECT_EQ(radiusSq, 0);
    centre = PointSetCentroid(nullptr, 0, &radiusSq);
    EXPECT_EQ(centre.x, 0);
    EXPECT_EQ(centre.y, 0);
    EXPECT_EQ(radiusSq, 0);
}
