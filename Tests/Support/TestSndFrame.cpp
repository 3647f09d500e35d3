#include "Tests/Support/TestSndFrame.h"

#include "Base/Os/Linux/Exe/ExeTime.h"
#include "Base/Rtl/StrConv.h"
#include "Engine/Sound/SndCache.h"
#include "Engine/Sound/SndDecode.h"
#include "Engine/Sound/SndMain.h"
#include "Engine/Sound/SndSound.h"
#include "Tests/Support/TestSupport.h"

TestSndFrame::TestSndFrame(const char* name) : m_folder(TestMakeTempFolder(name)) {
    m_clock = ExeTimeGetMs() + 1000;  // the clock only moves on, for every test after this one
    ExeTimeTestSetMs(m_clock);
    ISndSetDevice(&m_device);
    ISndThreadStartManual();
    SndSetRolloff(1.5f, 0.3f, 40.0f, 480.0f);
    SndVector origin = {0, 0, 0}, north = {0, 1, 0};
    SndSetListener(&origin, &north);
    ISndCacheSetBudget(0x1000000);
    Step(0);
}

TestSndFrame::~TestSndFrame() {
    SndResetState();
    SndSetChannelsPref(2);
    for (unsigned type = 0; type < SND_NUM_TYPES; ++type)
        SndSetTypeVolume(type, 1.0f);
    std::filesystem::remove_all(m_folder);
}

void TestSndFrame::Step(uint32_t ms) {
    m_clock += ms;
    ExeTimeTestSetMs(m_clock);
    SndVector position = *SndGetListenerPosition(), forward = *SndGetListenerForward();
    SndSetListener(&position, &forward);
    SndUpdate();
}

std::u16string TestSndFrame::Wide(const std::filesystem::path& path) {
    char16_t wide[1024];
    StrUtf8ToUtf16(wide, 1024, path.c_str());
    return wide;
}
