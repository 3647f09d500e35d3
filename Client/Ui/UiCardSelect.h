#pragma once
// Card selection: a row of picture cards on a curved path that the player scrolls through and
// picks from. CUiCardSelect holds what the control decides: the cards' states, the scroll,
// the selection, the turn-in and the highlight, and where on the path each card stands. What
// it tells the world (notifications to the parent, interface sounds) goes through a sink, so
// the frame wiring and the tests see the same calls.

#include "Base/Rtl/MathTypes.h"
#include "Engine/Frame/FrMsg.h"

#include <stdint.h>
#include <vector>

struct UiCardSelectParams {
    float cardWidth;
    float cardHeight;
    float endDepth;     // the path's depth at its ends
    float middleDepth;  // and in its middle
    float textScale;
    int32_t visibleCards;  // at least 2
};

enum : uint32_t {
    UI_CARD_FLAG_FADED_IN = 0x01,
    UI_CARD_FLAG_AVAILABLE = 0x02,
    UI_CARD_FLAG_HIGHLIGHTED = 0x04,
    UI_CARD_FLAG_SELECTED = 0x08,
    UI_CARD_FLAG_STACKED = 0x10,  // caption laid out along the card
    UI_CARD_FLAG_DRAWN = 0x20,
};

// The viewer's distance in front of the path's middle.
constexpr float UI_CARD_SELECT_EYE_DISTANCE = 1.3032253f;

// Notifications to the parent.
enum : uint32_t {
    UI_CARD_SELECT_NOTIFY_HIGHLIGHT = 7,    // {highlighted, index}
    UI_CARD_SELECT_NOTIFY_SELECT = 8,       // {activated, index}
    UI_CARD_SELECT_NOTIFY_UNAVAILABLE = 9,  // index
};

// Interface sounds, by data file id.
enum : uint32_t {
    UI_CARD_SOUND_HIGHLIGHT = 175324,
    UI_CARD_SOUND_TURN_IN = 175326,
    UI_CARD_SOUND_SELECT = 175330,
};

class IUiCardSelectSink {
public:
    virtual void OnCardNotify(uint32_t code, uint32_t first, uint32_t second) = 0;
    virtual void OnCardSound(uint32_t fileId) = 0;

protected:
    ~IUiCardSelectSink() = default;
};

struct UiCardState {
    uint32_t flags;
    MathSmooth1 fade;   // 0 edge-on .. 1 facing the viewer
    MathSmooth1 scale;  // grows when highlighted or selected
    float shinePhase;
};

// The pointer's view of the cards in one frame.
struct UiCardPointer {
    bool hovered;     // the pointer is over the control
    float x;          // normalised across the control, -1 .. 1
    bool buttonDown;
    int32_t hitCard;  // the card its ray hits, -1 none
};

class CUiCardSelect {
public:
    CUiCardSelect(const UiCardSelectParams& params, IUiCardSelectSink* sink);

    const UiCardSelectParams& Params() const { return m_params; }
    uint32_t Count() const { return (uint32_t)m_cards.size(); }
    const UiCardState& Card(uint32_t index) const;
    int32_t Selected() const { return m_selected; }
    const MathSmooth1& Scroll() const { return m_scroll; }
    void SetScroll(float scroll);

    void AddCard(bool available);
    void RemoveAll();
    void SetAvailable(uint32_t index, bool available);
    // Notifies 8 {activated, index}; a plain selection also moves the selected bit and scrolls.
    void Select(uint32_t index, bool activated);
    // Without a notification.
    void SelectQuiet(uint32_t index);
    // +1 or -1 to the next available card, cyclically.
    void Step(int32_t direction);
    // A press on a card: available ones are selected (activated or not), others notify 9.
    void Press(uint32_t index, bool activating);
    void RestartTurnIn();

    // Card i's place along the path, in view within 0 .. 1.
    float Position(uint32_t index) const;
    bool InView(uint32_t index) const;
    void ScrollIntoView();

    // One animation step of dt seconds.
    void Animate(float dt, const UiCardPointer& pointer);
    // Whether the scroll has come to rest.
    bool ScrollSettled() const;
    // The analogue stick's scroll step.
    void AnalogueScroll(float d, bool mouseOver);

    // The path for a control of w x h: its half-width, field of view and control points.
    void LayoutPath(float w, float h);
    float FieldOfView() const { return m_fov; }
    float PathHalfWidth() const { return m_halfWidth; }
    uint32_t PathPoints() const { return (uint32_t)m_points.size(); }
    // The caption box for a control of w x h: the picture rectangle as wide and high as it
    // shows at the path's middle, over the text scale, in the control's units; and the card
    // units one of those takes. Nothing (false) for an empty control.
    bool CaptionBox(float w, float h, float* boxWidth, float* boxHeight, float* scale) const;
    // The path's place and direction at a position within 0 .. 1.
    void PathPlace(float t, Vec3* place, Vec3* direction) const;

    // Where card i stands: its centre and its axes (along the path, up, facing), swung by its
    // turn-in and grown by its scale; false when it is out of view.
    bool CardFrame(uint32_t index, Vec3* centre, Vec3 axes[3]) const;
    // The nearest card in view that the pointer's ray meets within 0.01 of its rectangle, -1
    // none; x and y normalised across the control (-1 .. 1), aspect its width / height.
    int32_t Pick(float x, float y, float aspect) const;
    // Card i's centre projected into the normalised space; false when it is out of view or
    // behind the eye.
    bool ProjectCentre(uint32_t index, float aspect, float* x, float* y) const;
    // Where a gamepad's pointer lands near x: the projected centre of the card within 0.1 .. 0.9
    // of the path whose centre is nearest in x; -1 when there is none.
    int32_t PointerTarget(float x, float aspect, float* targetX, float* targetY) const;
    // A flick across the control from x (direction sign dirX, not 0): the card within
    // 0.1 .. 0.9 whose projected centre lies nearest ahead; -1 none.
    int32_t FlickTarget(float x, float dirX, float aspect, float* targetX, float* targetY) const;

private:
    void ClampScroll();

    UiCardSelectParams m_params;
    IUiCardSelectSink* m_sink;
    std::vector<UiCardState> m_cards;
    MathSmooth1 m_scroll = {0.5f, 0, 0, 0};
    int32_t m_selected = -1;
    float m_fadeClock = 0;
    uint32_t m_framesSinceRestart = 0;
    float m_fov = 0;
    float m_halfWidth = 0;
    std::vector<Vec3> m_points;
};

// The control (create param: const UiCardSelectParams*). Its messages:
enum : uint32_t {
    UI_CARD_SELECT_MSG_ADD = 85,              // wp: const UiCardSelectAddMsg*
    UI_CARD_SELECT_MSG_REMOVE_ALL = 86,
    UI_CARD_SELECT_MSG_SET_UNAVAILABLE = 87,  // wp: index
    UI_CARD_SELECT_MSG_SET_AVAILABLE = 88,    // wp: index
    UI_CARD_SELECT_MSG_GET_SELECTED = 89,     // wp: int32_t* out
    UI_CARD_SELECT_MSG_IN_VIEW = 90,          // wp: index, lp: uint32_t* out
    UI_CARD_SELECT_MSG_RESTART = 91,
    UI_CARD_SELECT_MSG_SELECT = 92,           // wp: index (UI_CARD_SELECT_NONE: none), without a notification
    UI_CARD_SELECT_MSG_SET_PICTURE = 93,      // wp: const UiCardSelectPictureMsg*
    UI_CARD_SELECT_MSG_SET_CAPTION = 94,      // wp: const UiCardSelectCaptionMsg*
};
constexpr uint32_t UI_CARD_SELECT_NONE = 0xffffffff;
struct UiCardSelectAddMsg {
    uint32_t available;
    uintptr_t material;  // the picture's material handle, 0 none
    float u0, v0, u1, v1;
};
// A card's picture shown with another material (the control takes its own reference).
struct UiCardSelectPictureMsg {
    uint32_t index;
    uintptr_t material;  // 0: a plain white face
};
struct UiCardSelectCaptionMsg {
    uint32_t index;
    uint32_t flags;  // bit 0: stacked along the card
    const char16_t* caption;  // coded
};
// Data of notifications 7 and 8.
struct UiCardSelectNotifyData {
    uint32_t flag;  // hovered or activated
    uint32_t index;
};
// Key actions that step the selection.
enum : uint32_t {
    UI_CARD_SELECT_KEY_FIRST = 28,
    UI_CARD_SELECT_KEY_LAST = 31,
};

uint32_t UiCardSelectProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);

// One band of a card's border running just inside the picture rectangle of half sizes w x h:
// five outer and five inner vertices {x, y, z, u, v} in pairs, u going 0, 0.25 .. 1 from
// corner to corner and v from v0 at the outer edge to v1 at the inner, four quads.
constexpr uint32_t UI_CARD_BORDER_VERTICES = 10;
constexpr uint32_t UI_CARD_BORDER_INDICES = 24;
void UiCardBorderBand(float halfWidth, float halfHeight, float v0, float v1,
                      float vertices[UI_CARD_BORDER_VERTICES * 5], uint16_t indices[UI_CARD_BORDER_INDICES]);

// The card body model that every card's model is an instance of: made from the card mesh with
// the first card and freed with the last. The count of cards holding it, and whether it exists.
uint32_t UiCardSelectBodyCount();
bool UiCardSelectBodyExists();
