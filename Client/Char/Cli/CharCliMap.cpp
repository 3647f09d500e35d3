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
