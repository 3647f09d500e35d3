#pragma once
// The frame tree: each frame's parent, its place among its siblings in the child order
// (iteration, tab order, destruction) and in the depth order by layer (drawing), the
// tables that find a child by code or by name, and the popups and overlays that sit above
// the tree.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/Hash.h"
#include "Base/Rtl/List.h"

#include <stdint.h>

// Relatives of a parent P (kinds 2, 4, 5 and 6: of one of its children C).
enum : uint32_t {
    FRAME_RELATION_DEPTH_FIRST = 0,  // drawn first
    FRAME_RELATION_FIRST_CHILD = 1,
    FRAME_RELATION_DEPTH_NEXT = 2,
    FRAME_RELATION_LAST_CHILD = 3,
    FRAME_RELATION_DEPTH_PREV = 4,
    FRAME_RELATION_NEXT_SIBLING = 5,
    FRAME_RELATION_PREV_SIBLING = 6,
    FRAME_RELATION_DEPTH_LAST = 7,  // drawn last
};

// FrameReorder's relations.
enum : uint32_t {
    FRAME_REORDER_AFTER = 0,   // right after the sibling; sibling 0: to the front
    FRAME_REORDER_BEFORE = 1,  // right before the sibling; sibling 0: to the end
};

// 0 for the root.
uint32_t FrameGetParent(uint32_t frameId);
uint32_t FrameGetChildCode(uint32_t frameId);
// parentId 0: the root. Of several children with the code, the one created first; 0 if none.
uint32_t FrameGetChild(uint32_t parentId, uint32_t childCode);
// The related child of frameId, or 0; relativeToId (0 for none) is the reference child.
uint32_t FrameGetRelative(uint32_t frameId, uint32_t relation, uint32_t relativeToId);
// Whether frameId is otherId or one of its ancestors; false for otherId 0.
bool FrameIsAncestor(uint32_t frameId, uint32_t otherId);
// Re-sorts the frame above every sibling of its new layer.
void FrameSetLayer(uint32_t frameId, int32_t layer);
// Moves the frame in its parent's child order; the depth order stays.
void FrameReorder(uint32_t frameId, uint32_t relation, uint32_t siblingId);
// Activates the popup that holds the frame.
void FrameBringToFront(uint32_t frameId);

// The framework's own side.

struct Frame;
struct FrameRelation;

// Key of the child-code table.
struct FrameCodeKey {
    FrameRelation* m_parent = nullptr;  // null for the root
    uint32_t m_childCode = 0;

    unsigned GetHash() const;
    bool operator==(const FrameCodeKey& other) const {
        return m_parent == other.m_parent && m_childCode == other.m_childCode;
    }
};

struct FrameCodeEntry : FrameCodeKey {
    THashLink m_hashLink;
    Frame* m_frame = nullptr;
};

// Key of the name table: the parent and the hash of the frame's name.
struct FrameNameKey {
    FrameRelation* m_parent = nullptr;
    uint32_t m_nameHash = 0;

    unsigned GetHash() const;
    bool operator==(const FrameNameKey& other) const {
        return m_parent == other.m_parent && m_nameHash == other.m_nameHash;
    }
};

struct FrameNameEntry : FrameNameKey {
    THashLink m_hashLink;
    Frame* m_frame = nullptr;
};

// The relation part of every frame. A record of no frame serves as an iteration marker.
struct FrameRelation {
    FrameRelation();
    FrameRelation(const FrameRelation&) = delete;
    FrameRelation& operator=(const FrameRelation&) = delete;

    FrameRelation* GetParent() const { return m_keyCode.m_parent; }

    Frame* m_frame = nullptr;  // null in a marker
    FrameCodeEntry m_keyCode;
    FrameNameEntry m_keyName;  // in the name table only when named and its key was free
    TList<FrameRelation> m_childList;
    TList<FrameRelation> m_depthList;  // ascending layer; equal layers in the order they came
    int32_t m_layer = 0;
    TLink m_childLink;
    TLink m_depthLink;
};

// Links the frame into the tree and the tables; parent is null only for the root, which
// must be the first frame.
void IFrameRelationInit(Frame* frame, Frame* parent, uint32_t childCode, const char16_t* name);
// A popup enters the popup table and becomes the front popup; an overlay enters its table.
void IFrameRelationApplyStyle(Frame* frame);
// Leaves the popup table (activating the next popup) and the overlay table.
void IFrameRelationLeaveTables(Frame* frame);
void IFrameRelationDestroy(Frame* frame);

// The first frame of the child-code table; null before the root is made.
Frame* IFrameGetRoot();
// Null for the root.
Frame* IFrameGetParent(const Frame* frame);
inline Frame* IFrameGetParent(const FrameRelation& relation) {
    const FrameRelation* parent = relation.GetParent();
    return parent ? parent->m_frame : nullptr;
}
Frame* IFrameGetLastChild(const Frame* frame);
// A child of parent by name, as the form binding finds it; null when none.
Frame* IFrameFindChildByName(const Frame* parent, const char16_t* name);
// The same by the name's StrHashI.
Frame* IFrameFindChildByNameHash(const Frame* parent, uint32_t nameHash);
// The relative of a kind as FrameGetRelative finds it; layerChanged (may be null) tells
// whether its layer differs from the reference child's (false without a reference).
Frame* IFrameGetRelative(const Frame* parent, uint32_t relation, const Frame* node, bool* layerChanged);
// Appends the frames of the table, in table order (back to front for popups).
void IFrameGetPopups(TArray<Frame*>* array);
void IFrameGetOverlays(TArray<Frame*>* array);
// Activates the popup that holds the frame: the nearest ancestor (or itself) with
// FRAME_STYLE_POPUP; the root's case only deactivates the front popup.
void IFrameBringToFront(Frame* frame);

// Iteration markers walk a parent's child or depth list while frames come and go. Start
// parks the marker before the first frame in the direction of kind (FRAME_RELATION_DEPTH_NEXT,
// DEPTH_PREV, NEXT_SIBLING or PREV_SIBLING); Advance returns the next frame in that direction
// and parks the marker past it, or unlinks the marker and returns null at the end.
void IFrameMarkerStart(FrameRelation* marker, Frame* parent, uint32_t relation);
Frame* IFrameMarkerAdvance(FrameRelation* marker, Frame* parent, uint32_t relation);
