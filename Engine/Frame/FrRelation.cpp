#include "Engine/Frame/FrRelation.h"

#include "Base/Rtl/HashTable.h"
#include "Base/Rtl/ListLink.h"
#include "Base/Rtl/Str.h"
#include "Engine/Frame/FrFrame.h"

// The root's children that the popup order treats apart: the tooltip frame, kept in front,
// and the drag frame.
constexpr uint32_t TOOLTIP_CHILD_CODE = 0xFFFFFFFF;
constexpr uint32_t DRAG_CHILD_CODE = 0xFFFFFFFE;

namespace {

typedef THashKeyVal<const Frame*> FramePtrKey;

struct PopupNode : FramePtrKey {
    THashLink m_hashLink;
    TLink m_orderLink;
};

struct OverlayNode : FramePtrKey {
    THashLink m_hashLink;
};

}  // namespace

static THash<FrameCodeEntry, FrameCodeKey> s_codeTable(&FrameCodeEntry::m_hashLink);
static THash<FrameNameEntry, FrameNameKey> s_nameTable(&FrameNameEntry::m_hashLink);
// The popup order is back to front: its last node is the front (active) popup.
static THash<PopupNode, FramePtrKey> s_popupTable(&PopupNode::m_hashLink);
static TList<PopupNode> s_popupOrder(&PopupNode::m_orderLink);
static THash<OverlayNode, FramePtrKey> s_overlayTable(&OverlayNode::m_hashLink);

static unsigned HashParentAnd(const FrameRelation* parent, uint32_t value) {
    uint32_t hash = HashTableBytes(HASH_KEY_VAL_SEED, &parent, sizeof(parent));
    return HashTableBytes(hash, &value, sizeof(value));
}

unsigned FrameCodeKey::GetHash() const {
    return HashParentAnd(m_parent, m_childCode);
}

unsigned FrameNameKey::GetHash() const {
    return HashParentAnd(m_parent, m_nameHash);
}

FrameRelation::FrameRelation() : m_childList(&FrameRelation::m_childLink), m_depthList(&FrameRelation::m_depthLink) {}

// Walks of the child and depth lists pass over iteration markers.
static FrameRelation* SkipForward(const TList<FrameRelation>& list, FrameRelation* relation) {
    while (relation && !relation->m_frame)
        relation = list.Next(relation);
    return relation;
}

static FrameRelation* SkipBack(const TList<FrameRelation>& list, FrameRelation* relation) {
    while (relation && !relation->m_frame)
        relation = list.Prev(relation);
    return relation;
}

static Frame* FrameOf(const FrameRelation* relation) {
    return relation ? relation->m_frame : nullptr;
}

// Before the first sibling of a greater layer, so the frame ends above its equals.
static void LinkByLayer(FrameRelation* parent, FrameRelation* relation) {
    TList<FrameRelation>& depth = parent->m_depthList;
    FrameRelation* above = SkipForward(depth, depth.Head());
    while (above && above->m_layer <= relation->m_layer)
        above = SkipForward(depth, depth.Next(above));
    TListLink(&depth, relation, above, LIST_LINK_BEFORE);
}

void IFrameRelationInit(Frame* frame, Frame* parent, uint32_t childCode, const char16_t* name) {
    FrameRelation& relation = frame->relation;
    relation.m_frame = frame;
    relation.m_keyCode.m_parent = parent ? &parent->relation : nullptr;
    relation.m_keyCode.m_childCode = childCode;
    relation.m_keyCode.m_frame = frame;
    FRAME_CHECK(relation.m_keyCode.m_parent || !s_codeTable.Head(), "m_keyCode.m_parent || !s_codeTable.Head()");
    if (parent) {
        TListLink(&parent->relation.m_childList, &relation, (FrameRelation*)nullptr, LIST_LINK_BEFORE);
        LinkByLayer(&parent->relation, &relation);
    }
    s_codeTable.Add(&relation.m_keyCode);

    relation.m_keyName.m_parent = relation.m_keyCode.m_parent;
    relation.m_keyName.m_frame = frame;
    if (name && name[0]) {
        relation.m_keyName.m_nameHash = StrHashI(name);
        if (!s_nameTable.Find(relation.m_keyName))
            s_nameTable.Add(&relation.m_keyName);
    }
}

Frame* IFrameGetRoot() {
    FrameCodeEntry* head = s_codeTable.Head();
    return head ? head->m_frame : nullptr;
}

Frame* IFrameGetParent(const Frame* frame) {
    return FrameOf(frame->relation.GetParent());
}

Frame* IFrameGetLastChild(const Frame* frame) {
    const TList<FrameRelation>& children = frame->relation.m_childList;
    return FrameOf(SkipBack(children, children.Tail()));
}

static bool IsRootChild(const Frame* frame, uint32_t childCode) {
    const Frame* root = IFrameGetRoot();
    return frame->relation.GetParent() == &root->relation && frame->relation.m_keyCode.m_childCode == childCode;
}

static bool IsTooltip(const PopupNode* node) {
    return IsRootChild(node->m_value, TOOLTIP_CHILD_CODE);
}

static bool IsDrag(const PopupNode* node) {
    return IsRootChild(node->m_value, DRAG_CHILD_CODE);
}

static void MoveToFront(PopupNode* node) {
    s_popupOrder.Link(node, LIST_LINK_BEFORE, nullptr);
}

// Deactivates the front popup, then brings node (may be null) to the front that its kind
// allows and activates it.
static void ActivatePopup(PopupNode* node) {
    Frame* frame = node ? (Frame*)node->m_value : nullptr;
    uint32_t id = frame ? IFrameGetId(frame) : 0;
    if (PopupNode* front = s_popupOrder.Tail())
        IFrameSendMessage((Frame*)front->m_value, FRAME_MSG_ACTIVATE, 0, 0);
    if (!node)
        return;
    // The deactivated popup's handler may have destroyed the one to activate.
    if (!IFrameFind(id) || s_popupTable.Find(FramePtrKey(frame)) != node)
        return;

    bool changed = false;
    if (IsTooltip(node)) {
        if (node != s_popupOrder.Tail()) {
            MoveToFront(node);
            changed = true;
        }
    } else if (IsDrag(node)) {
        // The popup in front of the drag frame stays there.
        PopupNode* last = s_popupOrder.Tail();
        PopupNode* below = s_popupOrder.Prev(last);
        if (below && below != node) {
            MoveToFront(below);
            changed = true;
        }
    } else {
        // Above every ordinary popup, below the tooltip and drag frames.
        PopupNode* after = s_popupOrder.Tail();
        while (after && (after == node || IsTooltip(after) || IsDrag(after)))
            after = s_popupOrder.Prev(after);
        if (after && s_popupOrder.Next(after) != node) {
            s_popupOrder.Link(node, LIST_LINK_AFTER, after);
            changed = true;
        }
    }
    if (changed)
        IFrameCacheInvalidateOrder();
    IFrameSendMessage(frame, FRAME_MSG_ACTIVATE, 1, 0);
}

// A popup node leaves; when it was in front, the popup below it is activated in its place.
static void RemovePopup(PopupNode* thisNode) {
    bool changed = false;
    if (thisNode == s_popupOrder.Tail()) {
        IFrameSendMessage((Frame*)thisNode->m_value, FRAME_MSG_ACTIVATE, 0, 0);
        if (PopupNode* below = s_popupOrder.Prev(thisNode)) {
            if (IsTooltip(below)) {
                MoveToFront(below);
                changed = true;
            } else if (IsDrag(below)) {
                if (PopupNode* under = s_popupOrder.Prev(below)) {
                    MoveToFront(under);
                    changed = true;
                }
            } else {
                PopupNode* after = thisNode;
                while (after && (after == below || IsTooltip(after) || IsDrag(after)))
                    after = s_popupOrder.Prev(after);
                if (after && s_popupOrder.Next(after) != below) {
                    s_popupOrder.Link(below, LIST_LINK_AFTER, after);
                    changed = true;
                }
            }
            IFrameSendMessage((Frame*)below->m_value, FRAME_MSG_ACTIVATE, 1, 0);
        }
    }
    delete thisNode;
    if (changed)
        IFrameCacheInvalidateOrder();
}

void IFrameRelationApplyStyle(Frame* frame) {
    uint32_t style = frame->style;
    FRAME_CHECK((style & (FRAME_STYLE_POPUP | FRAME_STYLE_OVERLAY)) != (FRAME_STYLE_POPUP | FRAME_STYLE_OVERLAY),
                "A frame cannot be both a popup and an overlay.");
    if (style & FRAME_STYLE_OVERLAY) {
        OverlayNode* node = new OverlayNode;
        node->m_value = frame;
        s_overlayTable.Add(node);
    }
    if (style & FRAME_STYLE_POPUP) {
        PopupNode* node = new PopupNode;
        node->m_value = frame;
        s_popupTable.Add(node);
        TListLink(&s_popupOrder, node, (PopupNode*)nullptr, LIST_LINK_BEFORE);
        ActivatePopup(node);
    }
}

void IFrameRelationLeaveTables(Frame* frame) {
    if (frame->style & FRAME_STYLE_POPUP) {
        PopupNode* thisNode = s_popupTable.Find(FramePtrKey(frame));
        ASSERT(thisNode);
        RemovePopup(thisNode);
    }
    if (frame->style & FRAME_STYLE_OVERLAY) {
        OverlayNode* thisNode = s_overlayTable.Find(FramePtrKey(frame));
        ASSERT(thisNode);
        delete thisNode;
    }
}

void IFrameRelationDestroy(Frame* frame) {
    FrameRelation& relation = frame->relation;
    FrameRelation* parent = relation.GetParent();
    FRAME_CHECK(!parent || relation.m_childLink.IsLinked(),
                "!m_keyCode.m_parent || m_keyCode.m_parent->m_childList.IsLinked(this)");
    FRAME_CHECK(!parent || relation.m_depthLink.IsLinked(),
                "!m_keyCode.m_parent || m_keyCode.m_parent->m_depthList.IsLinked(this)");
    FRAME_CHECK(!s_popupTable.Find(FramePtrKey(frame)), "!s_popupTable.Find(this)");
    FRAME_CHECK(!s_overlayTable.Find(FramePtrKey(frame)), "!s_overlayTable.Find(this)");
    if (parent) {
        parent->m_childList.Unlink(&relation);
        parent->m_depthList.Unlink(&relation);
    }
    s_codeTable.Unlink(&relation.m_keyCode);
    s_nameTable.Unlink(&relation.m_keyName);
}

uint32_t FrameGetParent(uint32_t frameId) {
    const Frame* parent = IFrameGetParent(IFrameGet(frameId));
    return parent ? IFrameGetId(parent) : 0;
}

uint32_t FrameGetChildCode(uint32_t frameId) {
    return IFrameGet(frameId)->msg.m_childCode;
}

uint32_t FrameGetChild(uint32_t parentId, uint32_t childCode) {
    FrameCodeKey key;
    key.m_parent = &IFrameGetOrRoot(parentId)->relation;
    key.m_childCode = childCode;
    const FrameCodeEntry* entry = s_codeTable.Find(key);
    return entry ? IFrameGetId(entry->m_frame) : 0;
}

Frame* IFrameFindChildByName(const Frame* parent, const char16_t* name) {
    if (!name || !name[0])
        return nullptr;
    return IFrameFindChildByNameHash(parent, StrHashI(name));
}

Frame* IFrameFindChildByNameHash(const Frame* parent, uint32_t nameHash) {
    FrameNameKey key;
    key.m_parent = const_cast<FrameRelation*>(&parent->relation);
    key.m_nameHash = nameHash;
    const FrameNameEntry* entry = s_nameTable.Find(key);
    return entry ? entry->m_frame : nullptr;
}

Frame* IFrameGetRelative(const Frame* parent, uint32_t relation, const Frame* node, bool* layerChanged) {
    const TList<FrameRelation>& children = parent->relation.m_childList;
    const TList<FrameRelation>& depth = parent->relation.m_depthList;
    FrameRelation* found;
    switch (relation) {
    case FRAME_RELATION_DEPTH_FIRST:
        found = SkipForward(depth, depth.Head());
        break;
    case FRAME_RELATION_FIRST_CHILD:
        found = SkipForward(children, children.Head());
        break;
    case FRAME_RELATION_DEPTH_NEXT:
        ASSERT(node);
        found = SkipForward(depth, depth.Next(&node->relation));
        break;
    case FRAME_RELATION_LAST_CHILD:
        found = SkipBack(children, children.Tail());
        break;
    case FRAME_RELATION_DEPTH_PREV:
        ASSERT(node);
        found = SkipBack(depth, depth.Prev(&node->relation));
        break;
    case FRAME_RELATION_NEXT_SIBLING:
        ASSERT(node);
        found = SkipForward(children, children.Next(&node->relation));
        break;
    case FRAME_RELATION_PREV_SIBLING:
        ASSERT(node);
        found = SkipBack(children, children.Prev(&node->relation));
        break;
    case FRAME_RELATION_DEPTH_LAST:
        found = SkipBack(depth, depth.Tail());
        break;
    default:
        ASSERT_SWITCH(relation);
    }
    if (layerChanged)
        *layerChanged = found && node && found->m_layer != node->relation.m_layer;
    return FrameOf(found);
}

uint32_t FrameGetRelative(uint32_t frameId, uint32_t relation, uint32_t relativeToId) {
    const Frame* parent = IFrameGet(frameId);
    const Frame* node = relativeToId ? IFrameGet(relativeToId) : nullptr;
    const Frame* found = IFrameGetRelative(parent, relation, node, nullptr);
    return found ? IFrameGetId(found) : 0;
}

bool FrameIsAncestor(uint32_t frameId, uint32_t otherId) {
    const Frame* frame = IFrameGet(frameId);
    if (!otherId)
        return false;
    for (const Frame* other = IFrameGet(otherId); other; other = IFrameGetParent(other)) {
        if (other == frame)
            return true;
    }
    return false;
}

void FrameSetLayer(uint32_t frameId, int32_t layer) {
    FrameRelation& relation = IFrameGet(frameId)->relation;
    if (relation.m_layer == layer)
        return;
    relation.m_layer = layer;
    if (FrameRelation* parent = relation.GetParent()) {
        parent->m_depthList.Unlink(&relation);
        LinkByLayer(parent, &relation);
    }
    IFrameCacheInvalidateOrder();
}

void FrameReorder(uint32_t frameId, uint32_t relation, uint32_t siblingId) {
    Frame* frame = IFrameGet(frameId);
    Frame* sibling = siblingId ? IFrameGet(siblingId) : nullptr;
    FrameRelation* parent = frame->relation.GetParent();
    ASSERT(parent);
    ASSERT(!sibling || sibling->relation.GetParent() == parent);
    FrameRelation* existing = sibling ? &sibling->relation : nullptr;
    if (relation == FRAME_REORDER_AFTER)
        TListLink(&parent->m_childList, &frame->relation, existing, LIST_LINK_AFTER);
    else if (relation == FRAME_REORDER_BEFORE)
        TListLink(&parent->m_childList, &frame->relation, existing, LIST_LINK_BEFORE);
}

void IFrameBringToFront(Frame* frame) {
    while (frame && !(frame->style & FRAME_STYLE_POPUP))
        frame = IFrameGetParent(frame);
    ActivatePopup(frame ? s_popupTable.Find(FramePtrKey(frame)) : nullptr);
}

void FrameBringToFront(uint32_t frameId) {
    IFrameBringToFront(IFrameGet(frameId));
}

void IFrameGetPopups(TArray<Frame*>* array) {
    ASSERT(array);
    for (PopupNode* node = s_popupOrder.Head(); node; node = s_popupOrder.Next(node))
        array->Add((Frame*)node->m_value);
}

void IFrameGetOverlays(TArray<Frame*>* array) {
    ASSERT(array);
    for (OverlayNode* node = s_overlayTable.Head(); node; node = s_overlayTable.Next(node))
        array->Add((Frame*)node->m_value);
}

static TList<FrameRelation>& MarkerList(Frame* parent, uint32_t relation) {
    switch (relation) {
    case FRAME_RELATION_DEPTH_NEXT:
    case FRAME_RELATION_DEPTH_PREV:
        return parent->relation.m_depthList;
    case FRAME_RELATION_NEXT_SIBLING:
    case FRAME_RELATION_PREV_SIBLING:
        return parent->relation.m_childList;
    default:
        ASSERT_SWITCH(relation);
    }
}

static bool IsForward(uint32_t relation) {
    return relation == FRAME_RELATION_DEPTH_NEXT || relation == FRAME_RELATION_NEXT_SIBLING;
}

void IFrameMarkerStart(FrameRelation* marker, Frame* parent, uint32_t relation) {
    ASSERT(!marker->m_frame);
    // After the head is the very front; before it, the very end.
    TListLink(&MarkerList(parent, relation), marker, (FrameRelation*)nullptr,
              IsForward(relation) ? LIST_LINK_AFTER : LIST_LINK_BEFORE);
}

Frame* IFrameMarkerAdvance(FrameRelation* marker, Frame* parent, uint32_t relation) {
    ASSERT(!marker->m_frame);
    TList<FrameRelation>& list = MarkerList(parent, relation);
    bool forward = IsForward(relation);
    FrameRelation* next = forward ? SkipForward(list, list.Next(marker)) : SkipBack(list, list.Prev(marker));
    if (!next) {
        list.Unlink(marker);
        return nullptr;
    }
    TListLink(&list, marker, next, forward ? LIST_LINK_AFTER : LIST_LINK_BEFORE);
    return next->m_frame;
}
