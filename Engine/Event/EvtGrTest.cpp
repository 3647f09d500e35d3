#include "Engine/Event/EvtGr.h"

#include "Base/Rtl/Time.h"
#include "Engine/Event/EvtApi.h"
#include "Tests/Support/TestSupport.h"

#include <cstdlib>

namespace {

class CTestDevice : public CRefObject {
public:
    static int s_live;
    CTestDevice() { ++s_live; }
    ~CTestDevice() override { --s_live; }
};
int CTestDevice::s_live;

void OnTimeSet(const EventHeader*, const void*) {}

void Pump() {
    EventRunContexts(TimeGetSystemMs(), 100);
}

// The binding keeps its own reference until the interactive context ends.
void ScenarioBindUntilTheContextEnds() {
    EventContext* app = EventCreateAppContext(OnTimeSet, 0, nullptr, nullptr);
    if (!app)
        std::_Exit(2);
    Pump();
    HGrDevice device = HandleCreate(new CTestDevice, "HGrDevice", GR_DEVICE_ACCESS_KEY);
    EventSetGrDevice(device);
    HandleClose(device);
    if (CTestDevice::s_live != 1 || !EventGetGrDevice())
        std::_Exit(3);
    EventQuit();
    Pump();
    std::_Exit(CTestDevice::s_live == 0 && !EventGetGrDevice() ? 0 : 4);
}

void ScenarioBindTwice() {
    HGrDevice device = HandleCreate(new CTestDevice, "HGrDevice", GR_DEVICE_ACCESS_KEY);
    EventSetGrDevice(device);
    EventSetGrDevice(device);
}

void ScenarioBindOtherKind() {
    EventSetGrDevice(HandleCreate(new CTestDevice, "HGrTexture", HandleKey("grtx")));
}

TEST(EvtGr, TheDeviceIsHeldUntilTheInteractiveContextEnds) {
    EXPECT_EXIT(ScenarioBindUntilTheContextEnds(), ::testing::ExitedWithCode(0), "");
}

TEST(EvtGr, BindingMistakesStop) {
    TestSupportUseSafeDeathTests();
    EXPECT_ASSERT(EventSetGrDevice(nullptr), "device");
    EXPECT_ASSERT(ScenarioBindTwice(), "!s_grDevice");
    // A handle that is not a device never validates.
    EXPECT_EXIT(ScenarioBindOtherKind(), ::testing::ExitedWithCode(1), "");
}

TEST(GrDevice, ValidatesOnlyDevices) {
    EXPECT_FALSE(GrDeviceValidate(nullptr));  // no default device yet
    HGrDevice device = HandleCreate(new CTestDevice, "HGrDevice", GR_DEVICE_ACCESS_KEY);
    EXPECT_TRUE(GrDeviceValidate(device));
    HandleClose(device);
}

}  // namespace
