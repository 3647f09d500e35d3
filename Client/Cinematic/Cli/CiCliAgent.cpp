// Agent definition 5: the agents the server creates for a cut-scene. The client only keeps the
// id of the last one, for the views.

#include "Base/Rtl/Log.h"
#include "Client/Cinematic/Cli/CiCliApi.h"
#include "Engine/Agent/AgApi.h"

static void Notify(const AgentNotice& notice) {
    CinematicCliContext* context = ICinematicCliGetContext();
    if (notice.kind == AGENT_NOTIFY_CREATED)
        context->agent = notice.agent;
    else if (notice.kind == AGENT_NOTIFY_DESTROYED)
        context->agent = 0;
}

static void Factory(uint32_t agent, uint32_t classData, uint32_t, AgentNotifyFunc* func, void** userObject,
                    float visibilityRadius[2], uint32_t visibilityDefMask[2]) {
    // These agents carry no class data; one that does is the server's mistake, not ours.
    if (classData)
        LogWrite(LOG_TYPE_ERROR, "Cinematic agent %u came with class data %u: ignored", agent, classData);
    ICinematicCliGetContext()->agent = agent;
    *func = Notify;
    *userObject = nullptr;
    visibilityRadius[0] = visibilityRadius[1] = 0;
    visibilityDefMask[0] = visibilityDefMask[1] = 0;
}

void ICinematicCliRegisterAgentDef() {
    AgentRegisterDef(CINEMATIC_AGENT_DEF, Factory);
}
