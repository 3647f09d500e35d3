#include "Engine/Event/EvtGr.h"

#include "Base/Rtl/Time.h"
#include "Engine/Event/EvtApi.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrId.h"
#include "Tests/Support/GrDdiRecorder.h"
#include "Tests/Support/TestSupport.h"

#include <cstdlib>

namespace {

// An object that is no device, behind a handle of another kind.
class CNotADevice : public CRefObject {};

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
    CGrDdiRecorder driver(GR_INTERFACE_DX9);
    HGrDevice device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
    EventSetGrDevice(device);
    HandleClose(device);
    if (IGrDeviceGetCount() != 1 || !EventGetGrDevice())
        std::_Exit(3);
    EventQuit();
    Pump();
    std::_Exit(IGrDeviceGetCount() == 0 && !EventGetGrDevice() ? 0 : 4);
}

void ScenarioBindTwice() {
    static CGrDdiRecorder driver(GR_INTERFACE_DX9);
    HGrDevice device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
    EventSetGrDevice(device);
    EventSetGrDevice(device);
}

void ScenarioBindOtherKind() {
    EventSetGrDevice(HandleCreate(new CNotADevice, "HGrTexture", HandleKey("grtx")));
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
    {
        CGrDdiRecorder driver(GR_INTERFACE_DX9);
        HGrDevice device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
        EXPECT_TRUE(GrDeviceValidate(device));
        EXPECT_TRUE(GrDeviceValidate(nullptr));  // the default device now
        HandleClose(device);
    }
    EXPECT_EQ(IGrDeviceGetCount(), 0u);
    IGrDeviceForgetChoice();
    IGrIdShutdown();
}

}  // namespace
