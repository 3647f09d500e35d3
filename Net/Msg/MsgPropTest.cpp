#include "Net/Msg/MsgProp.h"

#include "Base/Rtl/Prop.h"
#include "Tests/Support/TestSupport.h"

namespace {

TEST(MsgProp, EachContextHasItsOwnTable) {
    MsgConn* conn = (MsgConn*)&conn;
    PropContext* first = PropContextCreate(0);
    PropContext* second = PropContextCreate(0);
    EXPECT_TRUE(first->slots[PROP_SLOT_MSG]);

    PropContextSet(first);
    EXPECT_EQ(MsgPropGetConn(0), nullptr);
    EXPECT_EQ(MsgPropGetConn(1000), nullptr);
    MsgPropSetConn(70, conn);
    EXPECT_EQ(MsgPropGetConn(70), conn);
    EXPECT_EQ(MsgPropGetConn(69), nullptr);

    PropContextSet(second);
    EXPECT_EQ(MsgPropGetConn(70), nullptr);
    MsgPropClearConn(70);
    MsgPropClearConn(100000);

    PropContextSet(first);
    MsgPropClearConn(70);
    EXPECT_EQ(MsgPropGetConn(70), nullptr);

    PropContextSet(nullptr);
    PropContextDestroy(second);
    PropContextDestroy(first);
}

}  // namespace
