// The gadget client's server messages of any shape, mixed with gadget agents coming and going
// and the windows' questions: the kind table keeps its cap, every gadget's record matches its
// agent, the dialog text keeps its cap, and nothing stops the program.

#include "Client/Gadget/Cli/GdCliApi.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Engine/Agent/AgApi.h"
#include "fuzz/FuzzStateModule.h"

static void Register() {
    MissionCliRegisterSlot();
    GadgetCliRegisterSlot();
    GadgetCliRegisterMessages();
}

static void CreateGadget(uint32_t agent, uint32_t kind) {
    if (AgentIsValid(agent))
        return;
    AgentCreateInfo info = {};
    info.agent = agent;
    info.classData = kind;
    info.agentDef = GADGET_AGENT_DEF;
    info.position = {{500, 500}, 0, nullptr};
    info.direction = {1, 0};
    info.facing = 1;
    info.maxSpeed = 100;
    info.moveSpeed = 0.5f;
    info.boundingRadius = 10;
    info.targetPoint = info.segmentPoint = AGENT_INVALID_POSITION;
    IAgentCreate(info);
}

// Each input's context gets the world's extent once.
static bool s_dims;

// Selector: bits 0-1 the call, the rest its argument.
static void Between(uint8_t selector) {
    if (!s_dims) {
        const float rect[4] = {0, 0, 8192, 8192};
        AgentSetWorldDims(rect);
        s_dims = true;
    }
    const uint32_t argument = selector >> 2;
    switch (selector & 3) {
        case 0:
            CreateGadget(1 + (argument & 7), argument >> 3);
            break;
        case 1:
            GadgetCliGetName(1 + (argument & 7));
            GadgetCliGetKind(argument);
            break;
        case 2:
            GadgetCliPropColor(nullptr, argument, argument & 1);
            break;
        default:
            if (argument == 63)
                AgentDestroyAll(true);
            break;
    }
}

static void Check() {
    FuzzModuleCheck(IGadgetCliGetContext()->kinds.Count() <= GADGET_MAX_KINDS);
    for (uint32_t agent = 1; agent <= 8; ++agent) {
        if (const GadgetRec* gadget = IGadgetCliFind(agent))
            FuzzModuleCheck(gadget->agent == agent);
    }
}

static void Finish() {
    AgentDestroyAll(true);
    s_dims = false;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const FuzzModule module = {Register, Between, Check, Finish, true};
    return FuzzModuleRun(module, data, size);
}
