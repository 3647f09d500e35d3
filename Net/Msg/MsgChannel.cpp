#include "Net/Msg/MsgChannel.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/OsLock.h"
#include "Base/Rtl/Array.h"
#include "Base/Rtl/List.h"
#include "Base/Rtl/RefObject.h"

#include <stdint.h>

typedef uint32_t dword;
typedef char16_t wchar;

constexpr unsigned SEND_GROWTH_STEP = 32;
constexpr unsigned RECV_GROWTH_STEP = 21;

class MsgChannel : public CRefObject {
public:
    MsgChannel(unsigned protocol, const void* owner)
        : m_protocol(protocol), m_owner(owner), m_sendMsgs(SEND_GROWTH_STEP), m_recvMsgs(RECV_GROWTH_STEP) {}

    TLink m_link;
    unsigned m_protocol;
    const void* m_owner;
    unsigned m_maxRecvBytes = 0;
    TArray<MsgSendDef> m_sendMsgs;
    TArray<MsgRecvDef> m_recvMsgs;
};

// The lock needs no set-up, so initialisers of other modules may register before this file's run.
static CCritSect s_lock;
static TList<MsgChannel>* s_channels;

static MsgChannel* FindChannel(unsigned protocol, const void* owner) {
    if (!s_channels)
        return nullptr;
    for (MsgChannel* channel = s_channels->Head(); channel; channel = s_channels->Next(channel))
        if (channel->m_protocol == protocol && channel->m_owner == owner)
            return channel;
    return nullptr;
}

unsigned MsgChannelFieldLimit(unsigned protocol, const void* owner, bool send) {
    if (protocol & MSG_PROTOCOL_UNLIMITED)
        return MSG_FIELD_MAX_BYTES;
    bool toOwner = owner ? !send : send;
    return toOwner ? MSG_FIELD_MAX_BYTES_TO_OWNER : MSG_FIELD_MAX_BYTES;
}

// Checks the registration rules of each descriptor while it sums the bound.
unsigned MsgFieldsMaxBytes(const MsgField* cmds, unsigned count, unsigned maxFieldBytes) {
    uint64_t bytes = sizeof(dword);
    uint64_t lastFieldMaxVarBytes = 0;
    unsigned structCmdStartBytes = 0;  // descriptor index of the repeat, 0 = none
    uint64_t structItemBytes = 0;
    unsigned structCount = 0;
    for (unsigned i = 1; i < count; ++i) {
        unsigned type = MSG_FIELD_TYPE_GET(cmds[i]);
        uint64_t fieldBytes = 0;
        uint64_t currFieldMaxVarBytes = 0;
        if (type != MSG_FIELD_TYPE_ARRAY && type != MSG_FIELD_TYPE_ARRAY_ALT)
            ASSERT(!lastFieldMaxVarBytes);
        switch (type) {
        case MSG_FIELD_TYPE_U32:
        case MSG_FIELD_TYPE_U32X1:
            fieldBytes = sizeof(dword);
            break;
        case MSG_FIELD_TYPE_U32X2:
            fieldBytes = 2 * sizeof(dword);
            break;
        case MSG_FIELD_TYPE_U32X3:
            fieldBytes = 3 * sizeof(dword);
            break;
        case MSG_FIELD_TYPE_INT:
        case MSG_FIELD_TYPE_INT_ALT: {
            unsigned cmdBytes = MSG_FIELD_COUNT_GET(cmds[i]);
            ASSERT(cmdBytes && (cmdBytes <= maxFieldBytes));
            ASSERT(cmdBytes <= sizeof(dword));
            fieldBytes = sizeof(dword);
            break;
        }
        case MSG_FIELD_TYPE_BYTES:
        case MSG_FIELD_TYPE_BYTES_ALT: {
            unsigned cmdBytes = MSG_FIELD_COUNT_GET(cmds[i]);
            ASSERT(cmdBytes && (cmdBytes <= maxFieldBytes));
            fieldBytes = cmdBytes;
            break;
        }
        case MSG_FIELD_TYPE_ARRAY:
        case MSG_FIELD_TYPE_ARRAY_ALT:
            ASSERT(lastFieldMaxVarBytes && (lastFieldMaxVarBytes <= maxFieldBytes));
            fieldBytes = lastFieldMaxVarBytes;
            break;
        case MSG_FIELD_TYPE_STRING: {
            unsigned strChars = MSG_FIELD_COUNT_GET(cmds[i]);
            ASSERT(strChars && (strChars * sizeof(wchar) <= maxFieldBytes));
            ASSERT(! (strChars & (sizeof(dword) / sizeof(wchar) - 1)));
            ASSERT(1 << MSG_FIELD_INDEX_GET(cmds[i]) == sizeof(wchar));
            fieldBytes = (uint64_t)strChars * sizeof(wchar);
            break;
        }
        case MSG_FIELD_TYPE_COUNT:
            currFieldMaxVarBytes = (uint64_t)MSG_FIELD_COUNT_GET(cmds[i]) << MSG_FIELD_INDEX_GET(cmds[i]);
            ASSERT(currFieldMaxVarBytes && (currFieldMaxVarBytes <= maxFieldBytes));
            fieldBytes = sizeof(dword);
            break;
        case MSG_FIELD_TYPE_REPEAT:
            ASSERT(!structCmdStartBytes);
            structCount = MSG_FIELD_COUNT_GET(cmds[i]);
            ASSERT(structCount && (structCount <= MSG_FIELD_MAX_STRUCT_COUNT));
            structCmdStartBytes = i;
            fieldBytes = sizeof(dword);
            break;
        default:
            ASSERT_SWITCH(cmds[i]);
        }
        lastFieldMaxVarBytes = currFieldMaxVarBytes;
        bytes += fieldBytes;
        if (structCmdStartBytes && i > structCmdStartBytes)
            structItemBytes += fieldBytes;
    }
    ASSERT(!lastFieldMaxVarBytes);
    if (structCmdStartBytes) {
        ASSERT(structItemBytes);
        bytes += structItemBytes * structCount;
    }
    return bytes > UINT32_MAX ? UINT32_MAX : (unsigned)bytes;
}

template <class T>
static void AddMsgs(TArray<T>* table, const T* msgs, unsigned count, unsigned maxFieldBytes, unsigned* maxBytes) {
    unsigned top = 0;
    for (unsigned i = 0; i < count; ++i) {
        ASSERT(msgs[i].count);
        if (msgs[i].fields[0] >= top)
            top = msgs[i].fields[0] + 1;
    }
    if (top > table->Count())
        table->SetCountZero(top);
    for (unsigned i = 0; i < count; ++i) {
        const T* src = &msgs[i];
        T* dst = &(*table)[src->fields[0]];
        ASSERT(!dst->count);
        if constexpr (requires { src->dispatch; })
            ASSERT(src->dispatch);
        *dst = *src;
        unsigned bytes = MsgFieldsMaxBytes(src->fields, src->count, maxFieldBytes);
        ASSERT(bytes <= MSG_MAX_BUFFER_SIZE);
        if (maxBytes && bytes > *maxBytes)
            *maxBytes = bytes;
    }
}

void MsgChannelRegister(unsigned protocol, const void* owner, const MsgSendDef* sendMsgs, unsigned sendCount,
                        const MsgRecvDef* recvMsgs, unsigned recvCount) {
    CCritSectLock lock(&s_lock);
    MsgChannel* channel = FindChannel(protocol, owner);
    if (!channel) {
        if (!s_channels)
            s_channels = new TList<MsgChannel>(&MsgChannel::m_link);
        channel = new MsgChannel(protocol, owner);
        channel->IncRef();
        s_channels->Link(channel);
    }
    // A connection holds the channel: its receive record was sized for the tables it saw.
    ASSERT(channel->GetRefCount() == 1);
    AddMsgs(&channel->m_sendMsgs, sendMsgs, sendCount, MsgChannelFieldLimit(protocol, owner, true), nullptr);
    AddMsgs(&channel->m_recvMsgs, recvMsgs, recvCount, MsgChannelFieldLimit(protocol, owner, false),
            &channel->m_maxRecvBytes);
}

void MsgChannelUnregister(unsigned protocol, const void* owner) {
    CCritSectLock lock(&s_lock);
    MsgChannel* channel = FindChannel(protocol, owner);
    if (!channel)
        return;
    s_channels->Unlink(channel);
    channel->DecRef();
}

MsgChannel* MsgChannelAcquire(unsigned protocol, const void* owner, unsigned* maxRecvBytes) {
    CCritSectLock lock(&s_lock);
    MsgChannel* channel = FindChannel(protocol, owner);
    if (channel)
        channel->IncRef();
    if (maxRecvBytes)
        *maxRecvBytes = channel ? channel->m_maxRecvBytes : 0;
    return channel;
}

void MsgChannelRelease(MsgChannel* channel) {
    CCritSectLock lock(&s_lock);
    channel->DecRef();
}

const MsgRecvDef* MsgChannelGetRecv(const MsgChannel* channel, unsigned id) {
    if (id >= channel->m_recvMsgs.Count())
        return nullptr;
    const MsgRecvDef* recvMsg = &channel->m_recvMsgs[id];
    return recvMsg->count ? recvMsg : nullptr;
}

const MsgSendDef* MsgChannelGetSend(const MsgChannel* channel, unsigned messageId) {
    ASSERT(messageId < channel->m_sendMsgs.Count());
    const MsgSendDef* sendMsg = &channel->m_sendMsgs[messageId];
    ASSERT(sendMsg->count);
    return sendMsg;
}

void MsgChannelShutdown() {
    CCritSectLock lock(&s_lock);
    if (!s_channels)
        return;
    while (MsgChannel* channel = s_channels->Head()) {
        s_channels->Unlink(channel);
        channel->DecRef();
    }
    delete s_channels;
    s_channels = nullptr;
}

// The list goes with the process; connections still holding a channel keep it alive.
static struct MsgChannelExit {
    ~MsgChannelExit() { MsgChannelShutdown(); }
} s_exit;
