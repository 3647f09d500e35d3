#include "Engine/Map/Environment/EnvBlend.h"
#include "Engine/Map/Environment/Env.h"
#include "Tests/Support/TestEnvChunk.h"

#include <gtest/gtest.h>

#include <string>

namespace {

EnvRecord Ring(float inner, float outer) {
    EnvRecord r;
    static_cast<EnvSettings&>(r) = ENV_DEFAULT;
    r.x = 100;
    r.y = 50;
    r.innerRadiusSq = inner * inner;
    r.outerRadiusSq = outer * outer;
    return r;
}

} // namespace

TEST(EnvWeight, Circles) {
    EnvRecord r = Ring(10, 30);
    struct Case {
        Vec2 point;
        bool inRange;
        float weight;
    } cases[] = {
        {{100, 50}, true, 1},
        {{105, 50}, true, 1},
        {{130, 50}, true, 0},  // on the outer edge: in range, no weight
        {{100, 80.5f}, false, 0},
        {{100, 50 + 20}, true, (900.0f - 400) / (900 - 100)},
    };
    for (const Case& c : cases) {
        float w = -1;
        EXPECT_EQ(EnvGetWeight(c.point, &r, &w), c.inRange) << c.point.x << "," << c.point.y;
        if (c.inRange) {
            EXPECT_FLOAT_EQ(w, c.weight) << c.point.x << "," << c.point.y;
        }
    }
}

TEST(EnvWeight, Polygons) {
    EnvRecord r = Ring(0, 1000);
    for (Vec2 p : {Vec2{0, 0}, Vec2{40, 0}, Vec2{40, 40}, Vec2{0, 40}})
        r.polygon.Add(p);
    float w = -1;
    // Without a fade distance the whole inside weighs 1, the centre's circle plays no part.
    EXPECT_TRUE(EnvGetWeight({1, 39}, &r, &w));
    EXPECT_FLOAT_EQ(w, 1);
    EXPECT_FALSE(EnvGetWeight({41, 20}, &r, &w));
    EXPECT_FALSE(EnvGetWeight({-0.5f, 20}, &r, &w));
    // A fade distance of 10: 5 inside the nearest edge, including the closing one, is 25/100.
    r.innerRadiusSq = 100;
    EXPECT_TRUE(EnvGetWeight({5, 20}, &r, &w));
    EXPECT_FLOAT_EQ(w, 0.25f);
    EXPECT_TRUE(EnvGetWeight({20, 20}, &r, &w));
    EXPECT_FLOAT_EQ(w, 1);
}

namespace {

// The global environment and two locals with their own haze, the second fade-only; tags 1
// (the global one), 2 and 3 (the locals). The second local's cloud names a texture.
Environment* Tagged() {
    TestEnvChunk c = TestEnvChunkBasic();
    for (auto& table : c.tables)
        table.push_back(table[0]);
    c.tables[0].push_back(TestEnvCloud(0, 0, 0, 0, 0, 0));
    c.tables[2][1] = TestEnvHaze(1, 1, 1, 10, 20, 0, 0);
    c.tables[2].push_back(TestEnvHaze(2, 2, 2, 30, 40, 0, 0));
    c.locals.push_back({{1, 1, 1, 1, 1, 1, 1, 1}, 0, 0, 10, 20});
    c.locals.push_back({{2, 1, 2, 1, 1, 1, 1, 1}, 0, 0, 10, 20});
    c.tags = {{1, 0xFFFF, 0}, {2, 0, 0}, {3, 1, 1}};
    std::string bytes = TestEnvChunkBytes(c);
    return EnvImport((uint32_t)bytes.size(), bytes.data(), u"cloud.dds\0");
}

} // namespace

TEST(EnvFade, CopiesSettingsBetweenTags) {
    unsigned before = EnvNameCount();
    Environment* env = Tagged();
    ASSERT_TRUE(env);
    const EnvRecord* first = env->envArray[0];
    const EnvRecord* second = env->envArray[1];
    EXPECT_EQ(EnvNameRefs(u"cloud.dds"), 1);

    // Into a local: all settings but place and flags.
    float x = first->x;
    uint32_t flags = first->flags;
    EnvFade(env, 2, 3, 5);
    EXPECT_FLOAT_EQ(first->haze.start, 30);
    EXPECT_EQ(first->cloud.texture, second->cloud.texture);
    EXPECT_EQ(first->x, x);
    EXPECT_EQ(first->flags, flags);
    EXPECT_EQ(EnvNameRefs(u"cloud.dds"), 2);

    // An unknown source tag, or the global one, fades the global environment.
    EnvFade(env, 99, 2, 0);
    EXPECT_FLOAT_EQ(env->envGlobal.haze.start, 30);
    EXPECT_EQ(env->envGlobal.flags, 0xFFFFFFFFu);
    EXPECT_EQ(EnvNameRefs(u"cloud.dds"), 3);
    EnvFade(env, 3, 3, 0);
    EnvFade(env, 1, 3, 0);
    EXPECT_EQ(EnvNameRefs(u"cloud.dds"), 3);

    // A target naming the global environment fades from it.
    EnvFade(env, 3, 1, 0);
    EXPECT_FLOAT_EQ(second->haze.start, 30);

    // An unknown target changes nothing.
    float start = first->haze.start;
    EnvFade(env, 2, 42, 0);
    EXPECT_EQ(first->haze.start, start);

    EnvDestroy(env);
    EXPECT_EQ(EnvNameCount(), before);
}
