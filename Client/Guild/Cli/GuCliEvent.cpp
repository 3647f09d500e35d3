#include "Client/Guild/Cli/GuCliEvent.h"

#include "Base/Rtl/Str.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrMsg.h"
#include "Net/Msg/MsgModule.h"
#include "Net/Msg/MsgRecord.h"

const GuildEvent* GuildCliGetEvent(uint32_t index) {
    const std::vector<GuildEvent*>& events = IGuildCliGetContext()->events;
    return index < events.size() ? events[index] : nullptr;
}

uint32_t GuildCliGetEventCount() {
    return (uint32_t)IGuildCliGetContext()->events.size();
}

int IGuildCliOnEvent(const void* record) {
    MsgRecordReader r(record);
    GuildCliContext* context = IGuildCliGetContext();
    if (context->events.size() >= GUILD_EVENTS_MAX)
        return MsgModuleDrop("GuildCliEvent", 287, "events", (uint32_t)context->events.size());
    GuildEvent* event = new GuildEvent{};
    event->value = r.U32();
    StrCopy(event->text, r.Str(GUILD_NOTE_CHARS), GUILD_NOTE_CHARS);
    event->index = (uint32_t)context->events.size();
    context->events.push_back(event);
    FrameBroadcastMessage(UI_MSG_GUILD_HISTORY_EVENT, (uintptr_t)event, 0);
    return 1;
}

void IGuildCliEventsClear(GuildCliContext* context) {
    for (GuildEvent* event : context->events)
        delete event;
    context->events.clear();
}
