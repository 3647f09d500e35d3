#pragma once
// The mission image: a square picture of a mission (the mission's image file from the
// mission table) with an optional caption, for the mission selection, map information and
// unlock windows. A mission without an image file shows a plain magenta square.

#include "Engine/Frame/FrMsg.h"
#include "Engine/Gr/GrMaterial.h"

#include <stdint.h>

enum : uint32_t {
    UI_MISSION_IMAGE_CHILD_IMAGE = 0,
    UI_MISSION_IMAGE_CHILD_CAPTION = 1,
};

enum : uint32_t {
    UI_MISSION_IMAGE_STYLE_NO_PANEL = 0x1000,    // no panel background under the picture
    UI_MISSION_IMAGE_STYLE_NO_CAPTION = 0x2000,
};

constexpr uint32_t UI_MISSION_IMAGE_MSG_SET_MISSION = 85;  // wp: mission id (from the server)
constexpr uint32_t UI_MISSION_IMAGE_FIRST_MISSION_FILE = 164483;
constexpr uint32_t UI_MISSION_IMAGE_MAGENTA = 0xFFFF00FF;

// createParam: the mission id; MISSIONS (880) shows nothing yet.
uint32_t UiMissionImageProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
// The picture's file id: mission 0 has a file of its own; 0 when the mission has none, and for
// an id that names no mission (logged, except MISSIONS itself, which means none).
uint32_t UiMissionImageFileId(uint32_t mission);
// A material of the file (requested from the download first); 0 gives the magenta material.
HGrMaterial UiMissionImageMaterial(uint32_t fileId);
