// A character's model step in the model collection: the elapsed time at the animation's
// scale, with out-of-range steps logged and taken as 0.

#include "Client/AgentView/AvChar.h"
#include "Client/AgentView/AvTestWorld.h"

#include <gtest/gtest.h>

#include <math.h>

namespace {

class AvCharCollectTest : public AvTestWorld {};

TEST_F(AvCharCollectTest, AnimationStepsOutOfRangeAreLoggedAndTakenAsZero) {
    CreateAgent(1, 100, 100);
    AvCreateCharView(1, 0x20000001);
    CCharView* view = static_cast<CCharView*>(AvGetCharView(1));
    ASSERT_TRUE(view);
    m_log.Read();
    struct Case {
        float scale, dt, step;
        bool logged;
    } const cases[] = {
        {1, 0.1f, 0.1f, false},
        {0, 0.1f, 0.1f, false},       // no scale set: 1
        {2, 0.5f, 1.0f, false},
        {50, 199.0f, 9950, false},    // just below the limit
        {50, 200.0f, 0, true},        // a long stall at a large scale reaches it
        {1, -0.1f, 0, true},
        {1, NAN, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scale << " x " << c.dt);
        view->m_play.animScale = c.scale;
        EXPECT_FLOAT_EQ(CharViewAnimationStep(view, c.dt), c.step);
        bool logged = false;
        for (const std::string& line : m_log.ReadErrors())
            logged |= line.find("scale=") != std::string::npos;
        EXPECT_EQ(logged, c.logged);
    }
    view->m_play.animScale = 1;
}

}  // namespace
