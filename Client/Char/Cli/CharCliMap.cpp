// The explored map's initialisation buffer, its band decoder and the cells marked as the
// player moves.

#include "Client/Char/Cli/CharCliMap.h"

#include "Base/Rtl/Log.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Char/Cli/ChCliContext.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrMsg.h"

#include <algorithm>
#include <string.h>

namespace {

CharCliMapState& State() {
    return ICharCliGetContext()->map;
}

// Sets bits [first, first + count) of the words.
void SetBits(uint32_t* words, uint32_t first, uint32_t count) {
    while (count) {
        const uint32_t bit = first & 31;
        const uint32_t take = std::min<uint32_t>(32 - bit, count);
        const uint32_t mask = take == 32 ? 0xFFFFFFFFu : ((1u << take) - 1) << bit;
        words[first >> 5] |= mask;
        first += take;
        count -= take;
    }
}

void DecodeBand(const uint8_t* at, const uint8_t* end, uint32_t capacity, uint32_t* words) {
    uint32_t position = 0;
    bool explored = false;
    bool firstRun = true;
    while (at < end && position < capacity) {
        uint32_t length = firstRun ? 0 : 1;
        // A run's bytes may end with the band: it still counts for what it read.
        while (at < end) {
            const uint8_t byte = *at++;
            length += byte;
            if (byte != 255)
                break;
        }
        const uint32_t room = capacity - position;
        const uint32_t count = std::min(length, room);
        if (explored)
            SetBits(words, position, count);
        position += count;
        explored = !explored;
        firstRun = false;
    }
}

void Decode(CharCliMapState& state) {
    state.dims[0] = state.initDims[0];
    state.dims[1] = state.initDims[1];
    state.bits.assign((size_t)state.dims[0] * state.dims[1] / 32, 0);
    CharCliMapDecode(state.initData.data(), state.initData.size(), state.dims[0], state.dims[1], state.bits.data());
    std::vector<uint8_t>().swap(state.initData);
    state.initOffset = 0;
    state.initOpen = false;
}

}  // namespace

void CharCliMapDecode(const uint8_t* data, size_t size, uint32_t dimsX, uint32_t dimsY, uint32_t* words) {
    const size_t count = (size_t)dimsX * dimsY / 32;
    // An empty map has no words (and may have no buffer at all).
    if (!count)
        return;
    memset(words, 0, count * sizeof(uint32_t));
    const uint8_t* at = data;
    const uint8_t* end = data + size;
    const uint32_t bands = dimsY / CHAR_MAP_BAND_ROWS;
    const uint32_t capacity = CHAR_MAP_BAND_ROWS * dimsX;
    for (uint32_t band = 0; band < bands && end - at >= 2; ++band) {
        const uint32_t length = at[0] | (uint32_t)at[1] << 8;
        at += 2;
        const uint8_t* bandEnd = (size_t)(end - at) < length ? end : at + length;
        DecodeBand(at, bandEnd, capacity, words + (size_t)band * dimsX / 2);
        at = bandEnd;
    }
}

bool CharCliMapInitIsValid(uint32_t dimsX, uint32_t dimsY, uint32_t size) {
    if (dimsX % 32) {
        LogWrite(LOG_TYPE_ERROR, "CharCliOnMapInitBegin: width %u is not a multiple of 32: dropped", dimsX);
        return false;
    }
    if (dimsX > CHAR_MAP_DIM_MAX || dimsY > CHAR_MAP_DIM_MAX || size > CHAR_MAP_INIT_BYTES_MAX) {
        LogWrite(LOG_TYPE_ERROR, "CharCliOnMapInitBegin: %u x %u cells in %u bytes is past the limits: dropped",
                 dimsX, dimsY, size);
        return false;
    }
    return true;
}

void CharCliOnMapInitBegin(uint32_t dimsX, uint32_t dimsY, uint32_t size) {
    if (!CharCliMapInitIsValid(dimsX, dimsY, size))
        return;
    CharCliMapState& state = State();
    state.initDims[0] = dimsX;
    state.initDims[1] = dimsY;
    state.initData.assign(size, 0);
    state.initData.shrink_to_fit();
    state.initOffset = 0;
    state.initOpen = true;
    if (!size)
        Decode(state);
}

void CharCliOnMapInitData(uint32_t count, const uint32_t* words) {
    CharCliMapState& state = State();
    if (!state.initOpen || state.initOffset >= state.initData.size()) {
        LogWrite(LOG_TYPE_ERROR, "CharCliOnMapInitData: no map buffer waiting for data: dropped");
        return;
    }
    const size_t missing = state.initData.size() - state.initOffset;
    const size_t bytes = std::min<size_t>((size_t)count * 4, missing);
    memcpy(state.initData.data() + state.initOffset, words, bytes);
    state.initOffset += (uint32_t)bytes;
    if (state.initOffset == state.initData.size())
        Decode(state);
}

void CharCliOnMapExplored(uint32_t x, uint32_t y) {
    CharCliMapState& state = State();
    if (state.bits.empty())
        return;
    const uint32_t width = state.dims[0];
    const uint32_t height = state.dims[1];
    if (x >= width || y >= height) {
        LogWrite(LOG_TYPE_ERROR, "CharCliOnMapExplored: cell (%u, %u) is outside the %u x %u map: dropped", x, y,
                 width, height);
        return;
    }
    const uint32_t first = x ? x - 1 : 0;
    const uint32_t last = std::min(x + 1, width - 1);
    const uint32_t rows[3] = {y ? y - 1 : 0, y, std::min(y + 1, height - 1)};
    for (uint32_t row : rows)
        SetBits(state.bits.data(), row * width + first, last - first + 1);
    FrameBroadcastMessage(UI_MSG_COMPASS_PATH, 0, 0);
}

bool CharCliMapIsExplored(uint32_t x, uint32_t y) {
    const CharCliMapState& state = State();
    if (x >= state.dims[0] || y >= state.dims[1] || state.bits.empty())
        return false;
    const uint32_t bit = y * state.dims[0] + x;
    return (state.bits[bit >> 5] >> (bit & 31)) & 1;
}

void CharCliMapGetDims(uint32_t* x, uint32_t* y) {
    *x = State().dims[0];
    *y = State().dims[1];
}

const std::vector<uint32_t>& CharCliMapGetBits() {
    return State().bits;
}

// The compass

void CharCliOnCompassPing(uint32_t player, uint32_t value, uint32_t count, const CharCliKnot* knots) {
    if (count > CHAR_MAX_DRAW_MINIMAP_KNOT_COUNT) {
        LogWrite(LOG_TYPE_ERROR, "CharCliOnCompassPing: %u knots, at most %u: dropped", count,
                 CHAR_MAX_DRAW_MINIMAP_KNOT_COUNT);
        return;
    }
    CharCliCompassPoint points[CHAR_MAX_DRAW_MINIMAP_KNOT_COUNT];
    for (uint32_t i = 0; i < count; ++i)
        points[i] = {knots[i].x, knots[i].y};
    const CharCliCompassPing ping = {player, value, count, points};
    FrameBroadcastMessage(UI_MSG_COMPASS_PING, (uintptr_t)&ping, 0);
}

void CharCliOnCompassDrawing(CharCliKnot point, uint32_t value) {
    const CharCliCompassDrawing drawing = {point.x, point.y, value};
    FrameBroadcastMessage(UI_MSG_COMPASS_DRAWING, (uintptr_t)&drawing, 0);
}

// The character bit sets

namespace {

void SetBit(std::vector<uint32_t>& set, uint32_t bit, bool on) {
    const size_t word = bit / 32;
    const uint32_t mask = 1u << (bit % 32);
    if (on) {
        if (word >= set.size())
            set.resize(word + 1, 0);
        set[word] |= mask;
        return;
    }
    if (word < set.size())
        set[word] &= ~mask;
    while (!set.empty() && !set.back())
        set.pop_back();
}

// The messages carry 16-bit bit numbers; the sets never grow past them.
bool BitIsValid(uint32_t bit, const char* operation) {
    if (bit < CHAR_BIT_NUMBERS)
        return true;
    LogWrite(LOG_TYPE_ERROR, "%s: bit %u is past %u: dropped", operation, bit, CHAR_BIT_NUMBERS);
    return false;
}

}  // namespace

void CharCliOnCharBitSets(uint32_t bytes0, const uint32_t* set0, uint32_t bytes1, const uint32_t* set1,
                          uint32_t bytes2, const uint32_t* set2, uint32_t bytes3, const uint32_t* set3,
                          uint32_t bytes4, const uint32_t* set4) {
    CharCliContext* context = ICharCliGetContext();
    const uint32_t bytes[CHAR_BIT_SETS] = {bytes0, bytes1, bytes2, bytes3, bytes4};
    const uint32_t* sets[CHAR_BIT_SETS] = {set0, set1, set2, set3, set4};
    for (unsigned i = 0; i < CHAR_BIT_SETS; ++i)
        context->bitSets[i].assign(sets[i], sets[i] + bytes[i] / 4);
    FrameBroadcastMessage(UI_MSG_CHAR_DATA_BYTES, 0, 0);
}

void CharCliOnCharBit(uint32_t bit, uint32_t flags) {
    if (!BitIsValid(bit, "CharCliOnCharBit"))
        return;
    std::vector<uint32_t>* sets = ICharCliGetContext()->bitSets;
    const unsigned first = flags & 0x4 ? 2 : 0;
    SetBit(sets[first], bit, flags & 0x1);
    SetBit(sets[first + 1], bit, flags & 0x2);
    FrameBroadcastMessage(UI_MSG_CHAR_DATA_BYTES, 0, 0);
}

void CharCliOnUnlockBit(uint32_t bit, uint32_t value) {
    if (!BitIsValid(bit, "CharCliOnUnlockBit"))
        return;
    SetBit(ICharCliGetContext()->bitSets[4], bit, true);
    const uint32_t payload[2] = {bit, value};
    FrameBroadcastMessage(UI_MSG_UNLOCK_BLURB, (uintptr_t)payload, 0);
}

void CharCliOnCompletionBits(uint32_t count, const uint32_t* words) {
    ICharCliGetContext()->completionBits.assign(words, words + count);
}

// The map effect

void CharCliOnMapEffect(uint32_t value, uint32_t flag) {
    CharCliMapState& state = State();
    state.effectValue = value;
    state.effectFlag = flag;
    const uint32_t payload[2] = {value, flag};
    FrameBroadcastMessage(UI_MSG_AGENT_EFFECT_VALUE, (uintptr_t)payload, 0);
}

uint32_t CharCliGetMapEffectValue() {
    return State().effectValue;
}

uint32_t CharCliGetMapEffectFlag() {
    return State().effectFlag;
}
