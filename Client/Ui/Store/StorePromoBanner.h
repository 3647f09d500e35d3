#pragma once
// The start page's full-width promotion banner: a 1024 x 256 picture of the offer centred on
// the screen with stretched strips on its sides, a title and subtitle in a column of the
// picture, and for some types an action button. A click tells the parent FRAME_NOTIFY_EX
// with the type as data.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

constexpr uint32_t STORE_BANNER_TYPES = 22;
constexpr uint32_t STORE_BANNER_GOLD = 0xffffba00;
constexpr float STORE_BANNER_WIDTH = 1024, STORE_BANNER_HEIGHT = 256;

enum : uint32_t {
    STORE_BANNER_CHILD_PICTURE = 0,
    STORE_BANNER_CHILD_BUTTON = 1,
    STORE_BANNER_CHILD_STRIP_LEFT = 2,
    STORE_BANNER_CHILD_STRIP_RIGHT = 3,
    STORE_BANNER_CHILD_TITLE = 4,
    STORE_BANNER_CHILD_SUBTITLE = 5,
};

struct StoreBannerSpec {
    uint32_t title, subtitle;  // text ids, 0 none
    bool alt, gold;
    uint32_t art;              // 0 none
    float columnLeft, columnWidth, bottom;  // fractions of the picture
};

// The type's row; a type outside the table has no texts, no picture and the button.
StoreBannerSpec StorePromoBannerSpec(uint32_t type);
bool StorePromoBannerHasButton(uint32_t type);
// Each side strip's width on a screen.
float StorePromoBannerStripWidth(float screenWidth, float pictureWidth);

// Create parameter: the banner type.
uint32_t StorePromoBanner(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t StorePromoBannerButton(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);

// For tests: the banner's type, whether it shows a picture, the subtitle's colour.
uint32_t IStorePromoBannerGetType(uint32_t frameId);
bool IStorePromoBannerHasPicture(uint32_t frameId);
uint32_t IStorePromoBannerGetSubtitleColor(uint32_t frameId);
