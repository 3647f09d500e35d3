// The cinematic client's server messages of any shape, mixed with the game view's frames, skip
// requests and resets: the collected script data keeps its cap, a running script's statements
// keep within their tracks, and nothing stops the program.

#include "Client/Cinematic/Cli/CiCliApi.h"
#include "Client/Cinematic/Cli/CiCliScript.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "fuzz/FuzzStateModule.h"

static void Register() {
    MissionCliRegisterSlot();
    CinematicCliRegisterSlot();
    CinematicCliRegisterMessages();
}

// Selector: bits 0-1 the call, the rest its argument.
static void Between(uint8_t selector) {
    switch (selector & 3) {
        case 0:
        case 1:
            if (CinematicCliIsRunning()) {
                float position[3], lookAt[3], fov;
                uint32_t flags;
                CinematicCliUpdate((float)(selector >> 2) * 0.05f, position, lookAt, &fov, &flags);
            }
            break;
        case 2:
            CinematicCliRequestSkip();
            break;
        default:
            if ((selector >> 2) == 63)
                CinematicCliReset();
            break;
    }
}

static void Check() {
    CinematicCliContext* context = ICinematicCliGetContext();
    FuzzModuleCheck(context->data.Count() <= CINEMATIC_MAX_DATA);
    if (const CinematicScript* script = context->script) {
        for (unsigned i = 0; i < script->Statements().Count(); ++i)
            FuzzModuleCheck(script->Statements()[i].track < script->Tracks().Count());
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const FuzzModule module = {Register, Between, Check};
    return FuzzModuleRun(module, data, size);
}
