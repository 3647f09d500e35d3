#pragma once
// The standard interface pictures every window draws the same way: the banner, the
// highlight around a selected or hovered entry, the panel, the corner icon, the toggle face,
// the backdrop band along a screen's foot and a quad with several texture sets.

#include "Base/Rtl/MathTypes.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrModel.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Gr/GrGeoset.h"

#include <stdint.h>

// The interface's pictures: files of the install, named below the program's folder (where the
// program and its data archive live), never below the file system's root.
inline constexpr char16_t UI_ART_FILE_BANNER[] = u"Art\\UiBanner.tga";
inline constexpr char16_t UI_ART_FILE_HIGHLIGHT[] = u"Art\\UiHighlight.tga";
inline constexpr char16_t UI_ART_FILE_HIGHLIGHT_SELECTED[] = u"Art\\UiHighlightSelected.tga";
inline constexpr char16_t UI_ART_FILE_HIGHLIGHT_SELECTED_HOT[] = u"Art\\UiHighlightSelectedHot.tga";
inline constexpr char16_t UI_ART_FILE_PANEL[] = u"Art\\UiPanel.tga";
inline constexpr char16_t UI_ART_FILE_CORNER_ICON[] = u"Art\\UiCornerIcon.tga";
inline constexpr char16_t UI_ART_FILE_TOGGLE[] = u"Art\\UiToggle.tga";
inline constexpr char16_t UI_ART_FILE_BACKDROP[] = u"Art\\UiBackdrop.tga";
inline constexpr char16_t UI_ART_FILE_MODE_ICONS[] = u"Art\\UiModeIcons.tga";
inline constexpr char16_t UI_ART_FILE_SELECTION_RING[] = u"Art\\UiSelectionRing.tga";
inline constexpr char16_t UI_ART_FILE_BULLET[] = u"Art\\UiBullet.tga";
inline constexpr char16_t UI_ART_FILE_KEY_CAPS[] = u"Art\\UiKeyCaps.tga";
inline constexpr char16_t UI_ART_FILE_GAMEPAD_BUTTONS[] = u"Art\\UiGamepadButtons.tga";
inline constexpr char16_t UI_ART_FILE_GAMEPAD_BUTTONS_NATIVE[] = u"Art\\UiGamepadButtonsNative.tga";
inline constexpr char16_t UI_ART_FILE_ADAPTIVE_MUSIC[] = u"Art\\UiAdaptiveMusic.tga";
// The full path of a picture named as above, kept for the program's life (one per name). When
// the program's folder is not known (logged once per name) the name itself, which no file
// matches.
const char16_t* UiArtFile(const char16_t* name);

constexpr float UI_ART_BANNER_HEIGHT = 64;
// The banner stretched over {0, 0, width, 64}.
void UiArtAddImage(uint32_t frameId, float width, uint32_t layer);

// Which highlight art a state shows: 2 selected and highlighted, 1 selected, 0 highlighted,
// -1 neither (nothing drawn).
int32_t UiArtHighlightIndex(bool selected, bool highlighted);
// The highlight as a nine-part grid over the rectangle grown by 2 on every side; false (and
// no model) when neither state is on. model may be null.
bool UiArtDrawHighlight(uint32_t frameId, const float rect[4], uint32_t layer, bool selected, bool highlighted,
                        HGrModel* model);

// A panel: its borders, and its art over the frame.
constexpr FrameBorders UI_ART_PANEL_BORDERS = {8, 10, 16, 14};
uint32_t UiArtPanelProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
// The corner icon at the client rect's bottom right.
void UiArtCornerIconRect(const float clientRect[4], float out[4]);
uint32_t UiArtCornerIconProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);

// A toggle's face over the engine's button: image 2 disabled, 1 pressed or hot, 0 otherwise;
// 32x16. The face list belongs to the class.
uint32_t UiArtToggleImage(bool disabled, bool pressedOrHot);
uint32_t UiArtToggleProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);

// The backdrop band: 128 high along the foot of a frame of size, three strips.
constexpr unsigned UI_ART_BACKDROP_VERTICES = 8;
constexpr unsigned UI_ART_BACKDROP_INDICES = 18;
void UiArtBackdropGeometry(const Vec2& size, FrameModelVertex vertices[UI_ART_BACKDROP_VERTICES],
                           uint16_t indices[UI_ART_BACKDROP_INDICES]);
void UiArtAddBackdrop(uint32_t frameId, const Vec2& size, uint32_t layer);

// A quad over {0, 0, w, h} whose vertices carry count texture sets (1 or 2), set i running
// from origins[i] to origins[i] + extents[i]. The caller owns the geoset.
constexpr unsigned UI_ART_QUAD_SETS = 2;
uint32_t UiArtQuadFormat(unsigned count);
// Position then the sets, per vertex: 3 + 2 * count floats each, four vertices.
void UiArtQuadVertices(const Vec2& size, const Vec2* origins, const Vec2* extents, unsigned count,
                       float vertices[4 * (3 + 2 * UI_ART_QUAD_SETS)]);
HGrGeoset UiArtBuildQuad(const Vec2& size, const Vec2* origins, const Vec2* extents, unsigned count);
