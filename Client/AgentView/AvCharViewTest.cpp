#include "Client/AgentView/AvChar.h"

#include "Client/AgentView/AvTestWorld.h"

#include <gtest/gtest.h>

namespace {

class AvCharViewTest : public AvTestWorld {};

TEST_F(AvCharViewTest, TheRayMeetsTheBodyCylinderAliveAndDead) {
    CreateAgent(3, 100, 100);
    AvCreateCharView(3, 0x20000001);
    CCharView* view = static_cast<CCharView*>(ManagerFindChar(3));
    ASSERT_TRUE(view);
    view->m_position = {100, 100, 0};
    view->m_bounds[1] = {10, 100};
    // Rays along x through the character at a height; heights grow downwards from the position.
    const struct {
        float z;
        bool dead;
        uint8_t alpha;
        bool hit;
    } cases[] = {
        {-50, false, 255, true},  {-50, true, 255, false}, {-10, false, 255, false}, {-10, true, 255, true},
        {-90, false, 255, false}, {-90, true, 255, false}, {-50, false, 0, false},   {-10, true, 0, false},
    };
    for (const auto& c : cases) {
        view->m_viewFlags = c.dead ? CHAR_VIEW_DEAD : 0;
        view->m_alpha = c.alpha;
        float distance = 1000;
        EXPECT_EQ(view->IntersectRay({0, 100, c.z}, {1, 0, 0}, &distance), c.hit)
            << "z " << c.z << (c.dead ? " dead" : " alive") << " alpha " << (int)c.alpha;
        if (c.hit)
            EXPECT_NEAR(distance, 90, 0.01f);
    }
}

}  // namespace
