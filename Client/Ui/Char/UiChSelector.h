#pragma once
// The character cards of the selection screen, at their least: the background each card shows
// by where the character was last, and the turn in which the eight portrait targets are used.
// The cards' frame over the card carousel comes with the selection screen.

#include "Client/Ui/Char/UiChSelectList.h"

#include <stdint.h>

constexpr unsigned UI_CH_PORTRAIT_TARGETS = 8;
constexpr unsigned UI_CH_PORTRAIT_SIZE = 128;
constexpr unsigned UI_CH_PORTRAIT_NONE = 0xffffffff;
// The background of a character whose last place is not known.
constexpr uint32_t UI_CH_CARD_BACKGROUND_UNKNOWN = 164404;

// The background texture's data file for the region of the character's last map.
uint32_t UiChSelectorBackgroundFile(const UiChEntry& entry);
// The same for a region; 27 and above are not known.
uint32_t UiChSelectorRegionBackground(uint32_t region);

// The targets are used in turn, one portrait each a frame. A frame that draws more cards than
// targets would draw into a target already showing another card's portrait: those cards keep
// their last picture instead (UI_CH_PORTRAIT_NONE).
struct UiChPortraitTurn {
    unsigned cursor = UI_CH_PORTRAIT_TARGETS - 1;  // the target used last
    unsigned drawn = 0;                            // portraits drawn this frame
};
void UiChPortraitBeginFrame(UiChPortraitTurn* turn);
unsigned UiChPortraitNextTarget(UiChPortraitTurn* turn);
