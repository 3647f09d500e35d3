#include "Engine/Frame/FrMsg.h"

#include "Base/Rtl/Hash.h"
#include "Base/Rtl/HashDword.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrMessage.h"

#include <utility>

namespace {

struct BroadcastEntry;

// A running delivery of one id: the place of its cursor (the next slot it looks at), its
// end (the slot count when it began), and the delivery of the same id it runs inside.
struct BroadcastDelivery {
    unsigned cursor;
    unsigned end;
    const BroadcastDelivery* outer;
};

}  // namespace

// One frame's registration for one broadcast id: in the frame's list, and in its slot of
// the id's array.
struct FrameBroadcastNode {
    FrameBroadcastNode(Frame* frame, uint32_t id, BroadcastEntry* entry, unsigned slot)
        : frame(frame), id(id), m_entry(entry), m_slot(slot) {}
    ~FrameBroadcastNode();

    Frame* frame;
    uint32_t id;
    TLink m_frameLink;
    BroadcastEntry* m_entry;
    unsigned m_slot;
};

namespace {

// The frames registered for one id, in registration order: one slot each, which empties
// when the registration goes. Slots never move while a delivery of the id runs, so a
// delivery's places stay good; afterwards the empty slots are squeezed out. Made on the
// id's first registration, kept until exit.
struct BroadcastEntry : THashKeyDword {
    ~BroadcastEntry() { FRAME_CHECK(m_frames.Count() == m_empty, "!m_list.Head()"); }
    uint32_t GetValue() const { return m_value; }

    void Add(FrameBroadcastNode* node) {
        m_frames.Add(node->frame);
        m_nodes.Add(node);
    }

    void Remove(unsigned slot) {
        m_frames[slot] = nullptr;
        m_nodes[slot] = nullptr;
        ++m_empty;
        if (!m_deliveries && m_empty > m_frames.Count() / 2)
            Squeeze();
    }

    void Squeeze() {
        unsigned kept = 0;
        for (unsigned i = 0; i < m_frames.Count(); ++i) {
            if (FrameBroadcastNode* node = m_nodes[i]) {
                node->m_slot = kept;
                m_nodes[kept] = node;
                m_frames[kept++] = node->frame;
            }
        }
        m_frames.Trim(kept);
        m_nodes.Trim(kept);
        m_empty = 0;
    }

    THashLink m_hashLink;
    TArray<Frame*> m_frames;              // null in an empty slot
    TArray<FrameBroadcastNode*> m_nodes;  // the same slots' registrations
    unsigned m_empty = 0;
    const BroadcastDelivery* m_deliveries = nullptr;  // the innermost running one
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

FrameBroadcastNode::~FrameBroadcastNode() {
    m_entry->Remove(m_slot);
}

static BroadcastTable s_broadcasts;
// Every procedure some frame has used, sorted by address.
static TArray<FrameProc> s_registry;

FrameMsg::FrameMsg() : m_registrations(&FrameBroadcastNode::m_frameLink) {}

// A slot for the frame's stack: the record's own while it is free, else a block of its own.
static FrameClass* NewSlot(FrameMsg* msg, FrameProc proc, uint32_t flags) {
    if (!msg->m_ownSlotUsed) {
        msg->m_ownSlotUsed = true;
        msg->m_ownSlot = {proc, 0, flags};
        return &msg->m_ownSlot;
    }
    return new FrameClass{proc, 0, flags};
}

static void FreeSlot(FrameMsg* msg, FrameClass* slot) {
    if (slot == &msg->m_ownSlot)
        msg->m_ownSlotUsed = false;
    else
        delete slot;
}

// After every change of the stack's length or order.
static void KeepTop(FrameMsg* msg) {
    unsigned count = msg->m_classes.Count();
    msg->m_top = count ? msg->m_classes[count - 1] : nullptr;
    msg->m_topIndex = count ? count - 1 : 0;
}

static void PopSlot(FrameMsg* msg) {
    FrameClass* slot = msg->m_classes.Pop();
    KeepTop(msg);
    FreeSlot(msg, slot);
}

FrameMsg::~FrameMsg() {
    while (m_classes.Count())
        PopSlot(this);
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

static uint32_t SendWalkingTheStack(Frame* frame, uint32_t msgId, uintptr_t wparam, uintptr_t lparam) {
    ASSERT(msgId != FRAME_MSG_CREATE);
    ASSERT(msgId != FRAME_MSG_DESTROY);
    const TArray<FrameClass*>& classes = frame->msg.m_classes;
    for (unsigned i = classes.Count(); i--;) {
        FrameClass* slot = classes[i];
        if (slot->proc && (slot->flags & CLASS_FLAG_DISPATCHABLE)) {
            FrameMsgHdr hdr = {IFrameGetId(frame), msgId, &slot->param, frame->style, slot->flags, i};
            return slot->proc(hdr, wparam, lparam);
        }
    }
    return 0;
}

// The top slot usually takes the message; else the walk goes on down the stack.
static inline uint32_t SendToTop(Frame* frame, uint32_t msgId, uintptr_t wparam, uintptr_t lparam) {
    FrameClass* top = frame->msg.m_top;
    if (top && top->proc && (top->flags & CLASS_FLAG_DISPATCHABLE)) {
        ASSERT(msgId != FRAME_MSG_CREATE);
        ASSERT(msgId != FRAME_MSG_DESTROY);
        FrameMsgHdr hdr = {IFrameGetId(frame), msgId, &top->param, frame->style, top->flags, frame->msg.m_topIndex};
        return top->proc(hdr, wparam, lparam);
    }
    return SendWalkingTheStack(frame, msgId, wparam, lparam);
}

uint32_t IFrameSendMessage(Frame* frame, uint32_t msgId, uintptr_t wparam, uintptr_t lparam) {
    return SendToTop(frame, msgId, wparam, lparam);
}

uint32_t IFrameSendMessageWalkingTheStack(Frame* frame, uint32_t msgId, uintptr_t wparam, uintptr_t lparam) {
    return SendWalkingTheStack(frame, msgId, wparam, lparam);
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
        classes.Add(NewSlot(&frame->msg, proc, flags));
        KeepTop(&frame->msg);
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
    KeepTop(&frame->msg);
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
        PopSlot(&frame->msg);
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
    unsigned index = frame->msg.m_classes.Add(NewSlot(&frame->msg, nullptr, 0));
    KeepTop(&frame->msg);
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
    FrameMsg& msg = IFrameGet(frameId)->msg;
    FRAME_CHECK(index == msg.m_classes.Count() - 1, "index == m_classes.Count() - 1");
    PopSlot(&msg);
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
    FrameBroadcastNode* node = new FrameBroadcastNode(frame, msgId, entry, entry->m_frames.Count());
    entry->Add(node);
    frame->msg.m_registrations.Link(node, LIST_LINK_BEFORE, nullptr);
}

void FrameUnregisterMessage(uint32_t frameId, uint32_t msgId) {
    // The node empties its slot and its link takes it out of the frame's list.
    delete FindRegistration(IFrameGet(frameId), msgId);
}

// Reads ahead of a delivery: each delivery's reads (the frame's first line, then its top
// class) wait on each other, and in a long registration list the frames are cold. Two
// stages, each a step further into the frame a few slots later; only reads, of frames
// whose slots still hold them.
constexpr unsigned PREFETCH_STEP = 4;

// Inlined by force: a call to it would count as one without effects and be dropped.
static inline __attribute__((always_inline)) void PrefetchAhead(const BroadcastEntry& entry, unsigned place,
                                                                unsigned end) {
    Frame* const* frames = entry.m_frames.Ptr();
    if (place + 2 * PREFETCH_STEP < end) {
        // The style word, the top slot, its index and the id: the record's first line.
        if (const Frame* frame = frames[place + 2 * PREFETCH_STEP])
            __builtin_prefetch(&frame->msg.m_top);
    }
    if (place + PREFETCH_STEP < end) {
        // The record's own slot is in the line already; a slot of its own is not.
        if (const Frame* frame = frames[place + PREFETCH_STEP])
            __builtin_prefetch(frame->msg.m_top);
    }
}

void IFrameBroadcast(uint32_t msgId, uintptr_t wparam, uintptr_t lparam) {
    if (BroadcastEntry* entry = HashFindDword(&s_broadcasts.m_hash, msgId)) {
        // The slots keep the registration order; the delivery walks them up to the count it
        // began with, so frames that register meanwhile (behind the end) wait for the next
        // broadcast and frames that leave are never reached. A nested broadcast of the id
        // skips the frames still waiting in the deliveries it runs inside: they get only
        // those. Where several of those wait at one place, the innermost one's stretch is
        // skipped (it moved there last).
        BroadcastDelivery delivery = {0, entry->m_frames.Count(), entry->m_deliveries};
        entry->m_deliveries = &delivery;
        unsigned place = 0;
        for (;;) {
            for (const BroadcastDelivery* outer = delivery.outer; outer; outer = outer->outer) {
                if (outer->cursor == place) {
                    place = outer->end;
                    break;
                }
            }
            if (place >= delivery.end)
                break;
            PrefetchAhead(*entry, place, delivery.end);
            Frame* frame = entry->m_frames[place++];
            if (!frame)
                continue;
            delivery.cursor = place;
            SendToTop(frame, msgId, wparam, lparam);
        }
        entry->m_deliveries = delivery.outer;
        if (!delivery.outer && entry->m_empty)
            entry->Squeeze();
    }
    IFrameMessageSendReceivers(msgId, wparam, lparam);
}

void FrameBroadcastMessage(uint32_t msgId, uintptr_t wparam, uintptr_t lparam) {
    ASSERT(msgId >= FRAME_MSG_EX);
    IFrameBroadcast(msgId, wparam, lparam);
}
