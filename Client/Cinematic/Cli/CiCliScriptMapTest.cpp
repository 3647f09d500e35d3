// Ground points of a cinematic script on a loaded map: a point on the terrain takes its
// altitude, a point off it takes 0 with a logged line instead of the terrain query's stop.

#include "Client/Cinematic/Cli/CiCliScript.h"

#include "Engine/Map/MapApi.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/MapPropFacade.h"
#include "Engine/Map/MapQuery.h"
#include "Tests/Support/TestCineScript.h"
#include "Tests/Support/TestGrDevice.h"
#include "Tests/Support/TestLogLines.h"

#include <gtest/gtest.h>

namespace {

class CineScriptMapTest : public TestGrDeviceFixture {
protected:
    void SetUp() override {
        TestGrDeviceFixture::SetUp();
        ASSERT_TRUE(MapCreate(u"Missing.map", 0, nullptr, nullptr));  // the default map
    }
    void TearDown() override {
        MapDestroy();
        TestGrDeviceFixture::TearDown();
    }
    TestLogLines m_log;
};

TEST_F(CineScriptMapTest, GroundPointsTakeTheTerrainAltitude) {
    float rect[4];
    MapGetRect(rect);
    const int x = (int)((rect[0] + rect[2]) / 2), y = (int)((rect[1] + rect[3]) / 2);
    float altitude = -1;
    ASSERT_TRUE(MapFindTerrainAltitude((float)x, (float)y, &altitude));
    m_log.Read();
    TestCineScript bytes;
    bytes.GroundPoint(1, x, y).GroundPoint(2, 10000000, 10000000);
    CinematicScript script(bytes.Data(), bytes.Size());
    const CinePoint* on = script.FindPoint(1);
    ASSERT_TRUE(on);
    EXPECT_EQ(on->z, altitude);
    const CinePoint* off = script.FindPoint(2);
    ASSERT_TRUE(off);
    EXPECT_EQ(off->z, 0);
    const std::vector<std::string> errors = m_log.ReadErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Cinematic point 2"), std::string::npos);
}

}  // namespace
