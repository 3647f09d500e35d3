#pragma once
// The control that shows a guild's tabard. One record per distinct tabard (team colour, look
// flags and the 28-byte description, compared byte for byte) holds the material, made on
// first draw and shared by every control that shows the same tabard; the picture keeps its
// 1:2 proportions, turned upright from the landscape texture.

#include "Engine/Frame/FrMsg.h"
#include "Engine/Gr/GrMaterial.h"

#include <stdint.h>

enum : uint32_t {
    UI_TABARD_KEY_DEFAULT = 1,   // no description: the default tabard
    UI_TABARD_KEY_LOW_RES = 2,   // style 0x2000
    UI_TABARD_KEY_OVERLAY = 4,   // style 0x4000
};
enum : uint32_t {
    UI_TABARD_STYLE_OWN_GUILD = 0x1000,
    UI_TABARD_STYLE_LOW_RES = 0x2000,
    UI_TABARD_STYLE_OVERLAY = 0x4000,
};
constexpr uint32_t UI_TABARD_MSG_SHOW = 85;  // wparam: const UiTabardSource*
constexpr uint32_t UI_TABARD_OVERLAY_FILE = 107270;
constexpr uint32_t UI_TABARD_DESCRIPTION_WORDS = 7;

struct UiTabardSource {
    uint32_t teamColour;
    const uint32_t* description;  // 28 bytes, or null
};

struct UiTabardKey {
    uint32_t teamColour;
    uint32_t flags;
    uint32_t description[UI_TABARD_DESCRIPTION_WORDS];
};
static_assert(sizeof(UiTabardKey) == 36, "the tabard key");

uint32_t UiTabardKeyHash(const UiTabardKey& key);
// Find or create; each acquire counts one reference.
uint32_t UiTabardAcquire(const UiTabardKey& key);
void UiTabardRelease(uint32_t tabardId);
// The record's material, made on first use; a new handle for the caller.
HGrMaterial UiTabardGetMaterial(uint32_t tabardId);
uint32_t UiTabardGetRefCount(uint32_t tabardId);
uint32_t UiTabardGetRecordCount();
// Whether the record's material has the overlay stage (a two-stage pass).
bool UiTabardHasOverlay(uint32_t tabardId);

// The picture's rect in a control of w x h: H / 2 wide and centred, or W wide and 2W high.
void UiTabardPictureRect(float w, float h, float rect[4]);
// The size wanted in an available size.
void UiTabardDesiredSize(float availableW, float availableH, float* w, float* h);

uint32_t UiTabardProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
// The record id a control shows (0: none).
uint32_t UiTabardGetControlId(uint32_t frameId);
