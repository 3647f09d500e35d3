#include "Engine/Frame/FrMsg.h"

#include "Base/Rtl/Hash.h"
#include "Base/Rtl/HashDword.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrMessage.h"

#include <utility>

// One frame's registration for one broadcast id: in the id's list and in the frame's. A
// node of no frame marks a running delivery's place in the id's list: its cursor (which
// knows the delivery's end marker) or its end.
struct FrameBroadcastNode {
    Frame* frame;
    uint32_t id;
    TLink m_entryLink;
    TLink m_frameLink;
    FrameBroadcastNode* m_end;  // a cursor's end marker; null in every other node
};

namespace {

// The frames registered for one id, in registration order. Made on the id's first
// registration, kept until exit.
struct BroadcastEntry : THashKeyDword {
    BroadcastEntry() : m_list(&FrameBroadcastNode::m_entryLink) {}
    ~BroadcastEntry() { FRAME_CHECK(!m_list.Head(), "!m_list.Head()"); }
    uint32_t GetValue() const { return m_value; }

    THashLink m_hashLink;
    TList<FrameBroadcastNode> m_list;
};

struct BroadcastTable {
    BroadcastTable() : m_hash(&BroadcastEntry::m_hashLink) {}
    ~BroadcastTable() {
        while (BroadcastEntry* entry = m_hash.Head()) {
            m_hash.Unlink(entry);
            delete entry;
        }
    }

    THash<BroadcastEntry, THashKeyDword> m_hash;
};

}  // namespace

static BroadcastTable s_broadcasts;
// Every procedure some frame has used, sorted by address.
static TArray<FrameProc> s_registry;

FrameMsg::FrameMsg() : m_registrations(&FrameBroadcastNode::m_frameLink) {}

FrameMsg::~FrameMsg() {
    while (m_classes.Count())
        delete m_classes.Pop();
}

static uintptr_t ProcKey(FrameProc proc) {
    return reinterpret_cast<uintptr_t>(proc);
}

// The index of the first registered procedure whose address is not below proc's.
static unsigned RegistryFind(FrameProc proc) {
    unsigned lo = 0, hi = s_registry.Count();
    while (lo < hi) {
        unsigned mid = lo + (hi - lo) / 2;
        if (ProcKey(s_registry[mid]) < ProcKey(proc))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// A procedure's first use sends it FRAME_MSG_CLASS_REGISTER.
static void RegistryAdd(FrameProc proc) {
    unsigned index = RegistryFind(proc);
    if (index < s_registry.Count() && s_registry[index] == proc)
        return;
    s_registry.Add(proc);
    s_registry.Move(index + 1, index, s_registry.Count() - index - 1);
    s_registry[index] = proc;
    FrameMsgHdr hdr = {0, FRAME_MSG_CLASS_REGISTER, nullptr, 0, 0, 0};
    proc(hdr, 0, 0);
}

// After the program's last frame: every procedure, from the registry's end to its start.
static void RegistryUnregisterAll() {
    // Taken out first: a handler that makes a frame starts a registry of its own.
    TArray<FrameProc> registry = std::move(s_registry);
    for (unsigned i = registry.Count(); i--;) {
        FrameMsgHdr hdr = {0, FRAME_MSG_CLASS_UNREGISTER, nullptr, 0, 0, 0};
        registry[i](hdr, 0, 0);
    }
}

static uint32_t CallClass(Frame* frame, unsigned index, uint32_t msgId, uintptr_t wparam, uintptr_t lparam) {
    FrameClass* slot = frame->msg.m_classes[index];
    FrameMsgHdr hdr = {IFrameGetId(frame), msgId, &slot->param, frame->style, slot->flags, index};
    return slot->proc(hdr, wparam, lparam);
}

uint32_t IFrameSendMessage(Frame* frame, uint32_t msgId, uintptr_t wparam, uintptr_t lparam) {
    ASSERT(msgId != FRAME_MSG_CREATE);
    ASSERT(msgId != FRAME_MSG_DESTROY);
    const TArray<FrameClass*>& classes = frame->msg.m_classes;
    for (unsigned i = classes.Count(); i--;) {
        if (classes[i]->proc && (classes[i]->flags & CLASS_FLAG_DISPATCHABLE))
            return CallClass(frame, i, msgId, wparam, lparam);
    }
    return 0;
}

uint32_t FrameSendMessage(uint32_t frameId, uint32_t msgId, uintptr_t wparam, uintptr_t lparam) {
    ASSERT(msgId >= FRAME_MSG_EX);
    return IFrameSendMessage(IFrameGet(frameId), msgId, wparam, lparam);
}

uint32_t FrameSendTextMessage(uint32_t frameId, uint32_t msgId, const char16_t* text, int32_t count,
                              const float rect[4], uint32_t layoutFlags, uint32_t fontEffects, uint32_t userValue,
                              TextLayoutParams* params, TArray<HGrModel>* models) {
    ASSERT(msgId >= FRAME_MSG_EX);
    ASSERT(text);
    ASSERT(rect);
    TextLayoutRequest request = {text, count, {rect[0], rect[1], rect[2], rect[3]}, layoutFlags, fontEffects,
                                 userValue, params, models};
    return IFrameSendMessage(IFrameGet(frameId), msgId, (uintptr_t)&request, 0);
}

uint32_t FrameDefProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (!hdr.frameId || hdr.msgId == FRAME_MSG_CREATE || hdr.msgId == FRAME_MSG_DESTROY)
        return 0;
    Frame* frame = IFrameFind(hdr.frameId);
    if (!frame)
        return 0;
    ASSERT(hdr.reserved < frame->msg.m_classes.Count());
    for (unsigned i = hdr.reserved; i--;) {
        FrameClass* slot = frame->msg.m_classes[i];
        if (slot->proc) {
            FrameMsgHdr down = hdr;
            down.param = &slot->param;
            down.flags = slot->flags;
            down.reserved = i;
            return slot->proc(down, wparam, lparam);
        }
    }
    return 0;
}

void IFrameMsgInit(Frame* frame, uint32_t childCode) {
    frame->msg.m_childCode = childCode;
    frame->msg.m_frameId = IFrameIdAdd(frame);
}

void IFrameMsgBuildClasses(Frame* frame, uint32_t parentId, FrameProc proc, uintptr_t createParam,
                           TArray<uintptr_t>* createParams) {
    TArray<FrameClass*>& classes = frame->msg.m_classes;
    uint32_t flags = 0;
    while (proc) {
        RegistryAdd(proc);
        classes.Add(new FrameClass{proc, 0, flags});
        createParams->Add(createParam);

        FrameProc baseProc = nullptr;
        uint32_t baseFlags = 0;
        uintptr_t baseParam = 0;
        FrameClassCreate create = {parentId, &frame->style, createParam, &baseProc, &baseFlags, &baseParam};
        FrameMsgHdr hdr = {0, FRAME_MSG_CLASS_CREATE, nullptr, frame->style, flags, 0};
        proc(hdr, (uintptr_t)&create, 0);
        ASSERT(!(baseFlags & CLASS_FLAG_DISPATCHABLE));
        ASSERT(baseProc != proc);
        proc = baseProc;
        createParam = baseParam;
        flags = baseFlags;
    }
    // The last base answered goes to index 0, FrameCreate's proc to the top.
    for (unsigned lo = 0, hi = classes.Count(); lo + 1 < hi; ++lo, --hi) {
        std::swap(classes[lo], classes[hi - 1]);
        std::swap((*createParams)[lo], (*createParams)[hi - 1]);
    }
}

void IFrameMsgCreateClasses(Frame* frame, const TArray<uintptr_t>& createParams) {
    // Classes pushed by a create handler have had their own create message already.
    for (unsigned i = 0; i < createParams.Count(); ++i) {
        uintptr_t param = createParams[i];
        FrameClass* slot = frame->msg.m_classes[i];
        FrameMsgHdr hdr = {IFrameGetId(frame), FRAME_MSG_CREATE, &slot->param, frame->style, slot->flags, i};
        slot->flags |= CLASS_FLAG_DISPATCHABLE;
        slot->proc(hdr, (uintptr_t)&param, 0);
    }
}

void IFrameMsgDestroyClasses(Frame* frame) {
    TArray<FrameClass*>& classes = frame->msg.m_classes;
    for (unsigned i = classes.Count(); i--;) {
        if (i >= classes.Count() || !classes[i]->proc)
            continue;
        CallClass(frame, i, FRAME_MSG_DESTROY, 0, 0);
        if (i < classes.Count())
            classes[i]->flags &= ~CLASS_FLAG_DISPATCHABLE;
    }
    while (classes.Count())
        delete classes.Pop();
    classes.Clear();
}

void IFrameMsgDestroy(Frame* frame) {
    while (FrameBroadcastNode* node = frame->msg.m_registrations.Head())
        delete node;
    if (!IFrameIdRelease(IFrameGetId(frame)))
        RegistryUnregisterAll();
}

unsigned FrameSubclass(uint32_t frameId, FrameProc proc, uint32_t flags) {
    Frame* frame = IFrameGet(frameId);
    unsigned index = frame->msg.m_classes.Add(new FrameClass{nullptr, 0, 0});
    FrameReplaceClass(frameId, index, proc, flags);
    return index;
}

void FrameReplaceClass(uint32_t frameId, unsigned index, FrameProc proc, uint32_t flags) {
    Frame* frame = IFrameGet(frameId);
    TArray<FrameClass*>& classes = frame->msg.m_classes;
    FRAME_CHECK(index < classes.Count(), "index < m_classes.Count()");
    FRAME_CHECK(!classes[index]->param, "!m_classes[index].param");
    if (classes[index]->proc)
        CallClass(frame, index, FRAME_MSG_DESTROY, 0, 0);
    // The old class's destroy handler may have unsubclassed.
    FRAME_CHECK(index < classes.Count(), "index < m_classes.Count()");
    classes[index]->proc = proc;
    classes[index]->flags = flags | CLASS_FLAG_DISPATCHABLE;
    if (!proc)
        return;
    RegistryAdd(proc);
    uintptr_t noParam = 0;
    CallClass(frame, index, FRAME_MSG_CREATE, (uintptr_t)&noParam, 0);
}

void FrameUnsubclass(uint32_t frameId, unsigned index) {
    TArray<FrameClass*>& classes = IFrameGet(frameId)->msg.m_classes;
    FRAME_CHECK(index == classes.Count() - 1, "index == m_classes.Count() - 1");
    delete classes.Pop();
}

void FrameSetClassFlags(uint32_t frameId, FrameProc subclassFrameProc, uint32_t set, uint32_t clear) {
    Frame* frame = IFrameGet(frameId);
    ASSERT(subclassFrameProc);
    ASSERT(!(set & CLASS_FLAG_DISPATCHABLE));
    ASSERT(!(clear & CLASS_FLAG_DISPATCHABLE));
    for (unsigned i = 0; i < frame->msg.m_classes.Count(); ++i) {
        FrameClass* slot = frame->msg.m_classes[i];
        if (slot->proc == subclassFrameProc)
            slot->flags = set | (slot->flags & ~clear);
    }
}

bool FrameHasClass(uint32_t frameId, FrameProc proc) {
    const Frame* frame = IFrameGet(frameId);
    for (unsigned i = 0; i < frame->msg.m_classes.Count(); ++i) {
        if (frame->msg.m_classes[i]->proc == proc)
            return true;
    }
    return false;
}

void IFrameNotify(Frame* frame, uint32_t code, uintptr_t data, uintptr_t param) {
    Frame* parent = IFrameGetParent(frame);
    if (!parent)
        return;
    uint32_t id = IFrameGetId(frame);
    FrameNotification record = {id, frame->msg.m_childCode, code, data, param};
    uint32_t handled = 0;
    IFrameSendMessage(frame, FRAME_MSG_NOTIFY, (uintptr_t)&record, (uintptr_t)&handled);
    if (!IFrameFind(id) || handled)
        return;
    // A living frame's parent lives: a parent takes its children with it.
    IFrameSendMessage(parent, FRAME_MSG_CHILD_NOTIFY, (uintptr_t)&record, 0);
}

void FrameNotify(uint32_t childId, uint32_t notifyId, uintptr_t data, uintptr_t param) {
    ASSERT(childId);
    ASSERT(notifyId >= FRAME_NOTIFY_EX);
    IFrameNotify(IFrameGet(childId), notifyId, data, param);
}

static FrameBroadcastNode* FindRegistration(Frame* frame, uint32_t msgId) {
    const TList<FrameBroadcastNode>& list = frame->msg.m_registrations;
    for (FrameBroadcastNode* node = list.Head(); node; node = list.Next(node)) {
        if (node->id == msgId)
            return node;
    }
    return nullptr;
}

void FrameRegisterMessage(uint32_t frameId, uint32_t msgId) {
    Frame* frame = IFrameGet(frameId);
    if (FindRegistration(frame, msgId))
        return;
    BroadcastEntry* entry = HashFindDword(&s_broadcasts.m_hash, msgId);
    if (!entry) {
        entry = new BroadcastEntry;
        entry->m_value = msgId;
        s_broadcasts.m_hash.Add(entry, HashComputeDword(msgId));
    }
    FrameBroadcastNode* node = new FrameBroadcastNode{frame, msgId, {}, {}, nullptr};
    entry->m_list.Link(node, LIST_LINK_BEFORE, nullptr);
    frame->msg.m_registrations.Link(node, LIST_LINK_BEFORE, nullptr);
}

void FrameUnregisterMessage(uint32_t frameId, uint32_t msgId) {
    // The node's links take it out of both lists.
    delete FindRegistration(IFrameGet(frameId), msgId);
}

// The next frame's node after node that this delivery may reach: past markers, and past
// the frames still waiting in an outer delivery of the id.
static FrameBroadcastNode* NextToDeliver(const TList<FrameBroadcastNode>& list, FrameBroadcastNode* node,
                                         const FrameBroadcastNode* end) {
    for (node = list.Next(node); node != end; node = list.Next(node)) {
        if (node->frame)
            return node;
        if (node->m_end)
            node = node->m_end;
    }
    return nullptr;
}

void IFrameBroadcast(uint32_t msgId, uintptr_t wparam, uintptr_t lparam) {
    if (BroadcastEntry* entry = HashFindDword(&s_broadcasts.m_hash, msgId)) {
        // The list keeps the registration order; the delivery walks it with a cursor up to an
        // end marker, so frames that register meanwhile (behind the end) wait for the next
        // broadcast and frames that leave are never reached. A nested broadcast of the id
        // skips the frames still waiting here: they get only this one.
        TList<FrameBroadcastNode>& list = entry->m_list;
        FrameBroadcastNode end = {nullptr, msgId, {}, {}, nullptr};
        FrameBroadcastNode cursor = {nullptr, msgId, {}, {}, &end};
        list.Link(&end, LIST_LINK_BEFORE, nullptr);
        list.Link(&cursor, LIST_LINK_AFTER, nullptr);
        while (FrameBroadcastNode* node = NextToDeliver(list, &cursor, &end)) {
            list.Link(&cursor, LIST_LINK_AFTER, node);
            FRAME_CHECK(node->id == entry->GetValue(), "node->id == GetValue()");
            IFrameSendMessage(node->frame, msgId, wparam, lparam);
        }
    }
    IFrameMessageSendReceivers(msgId, wparam, lparam);
}

void FrameBroadcastMessage(uint32_t msgId, uintptr_t wparam, uintptr_t lparam) {
    ASSERT(msgId >= FRAME_MSG_EX);
    IFrameBroadcast(msgId, wparam, lparam);
}
