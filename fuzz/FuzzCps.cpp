// The servers' values reaching the player composites and the mannequins: tabard descriptions
// and team colours painted into tabard textures of both resolutions, appearance words making,
// changing, masking and dressing player composites over composite data given by the input,
// and the mannequin messages (slots, counts, items and points as they come). Nothing may stop or read or write out of bounds,
// and every composite is gone once the mannequins and the composites are shut down.
// Input: a run of operations, each an operation byte followed by its fields (little-endian
// words; a field cut short ends the run).

#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Time.h"
#include "Client/AgentView/AvMannequin.h"
#include "Client/Composite/CpsApi.h"
#include "Client/Composite/CpsData.h"
#include "Client/Composite/CpsPlayer.h"
#include "Client/Composite/CpsTex.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrTextureMod.h"

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

void Check(bool condition, int line = __builtin_LINE()) {
    if (!condition) {
        fprintf(stderr, "check failed at line %d\n", line);
        abort();
    }
}

struct Reader {
    const uint8_t* data;
    size_t size;
    bool Take(void* out, size_t bytes) {
        if (bytes > size)
            return false;
        memcpy(out, data, bytes);
        data += bytes;
        size -= bytes;
        return true;
    }
    template <typename T>
    bool Get(T* out) {
        return Take(out, sizeof(T));
    }
};

// The tabard textures, made once per resolution: painting is the work, not their making.
HGrTexture s_textures[COMPOSITE_RESOLUTIONS] = {};

HGrTexture TabardTexture(unsigned resolution) {
    if (!s_textures[resolution])
        s_textures[resolution] = CompositeCreateTabardTexture(resolution);
    return s_textures[resolution];
}

PropContext* s_context;

// Before the I/O layer's exit check, which stops on the idle work a live context keeps.
void Finish() {
    for (HGrTexture& texture : s_textures) {
        if (texture)
            HandleClose(texture);
        texture = nullptr;
    }
    PropContextSet(nullptr);
    PropContextDestroy(s_context);
}

PropContext* TheContext() {
    if (!s_context) {
        s_context = PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE);
        PropContextSet(s_context);
        atexit(Finish);
        // The model cache reads the context's clock.
        TimeSetRealTime(TIME_FILE_TIME_2001, 1000);
    }
    return s_context;
}

constexpr unsigned PLAYERS = 4;

enum : uint8_t {
    OP_PAINT_TABARD,
    OP_CREATE_PLAYER,
    OP_SET_APPEARANCE,
    OP_SET_TABARD,
    OP_SET_MASKS,
    OP_SET_COMPONENT,
    OP_MANNEQUIN_SET,
    OP_MANNEQUIN_PLACE,
    OP_MANNEQUIN_REMOVE,
    OP_UPDATE,
    OP_DATA,
    OP_COUNT,
};

void Reset(HCompositePlayer players[PLAYERS]) {
    for (unsigned i = 0; i < PLAYERS; ++i) {
        if (players[i])
            HandleClose(players[i]);
        players[i] = nullptr;
    }
    AvMannequinShutdown();
    CompositeShutdown();
    Check(ICompositeGetLiveCount() == 0);
}

bool Step(Reader* in, HCompositePlayer players[PLAYERS]) {
    uint8_t op;
    if (!in->Get(&op))
        return false;
    switch (op % OP_COUNT) {
    case OP_PAINT_TABARD: {
        uint8_t resolution, hasTabard;
        uint32_t team;
        CompositeTabard tabard;
        if (!in->Get(&resolution) || !in->Get(&hasTabard) || !in->Get(&team) || !in->Get(&tabard))
            return false;
        HGrTexture texture = TabardTexture(resolution % COMPOSITE_RESOLUTIONS);
        if (!texture)
            return true;
        CompositeTexMakeTabard(texture, resolution % COMPOSITE_RESOLUTIONS, team, (hasTabard & 1) ? &tabard : nullptr);
        IGrTextureModApply(IGrTextureGet(texture)->m_data, true);
        return true;
    }
    case OP_CREATE_PLAYER: {
        uint8_t slot, flags;
        uint32_t appearance;
        if (!in->Get(&slot) || !in->Get(&flags) || !in->Get(&appearance))
            return false;
        HCompositePlayer& player = players[slot % PLAYERS];
        if (player)
            HandleClose(player);
        HModel model = nullptr;
        float scale = 0;
        player = CompositeCreatePlayer(flags & 7, (flags >> 3) & 1, appearance, {0, 0, 0}, &model, &scale);
        Check(player != nullptr);
        Check(scale > 0 && scale < 10000);
        if (model)
            HandleClose(model);
        return true;
    }
    case OP_SET_APPEARANCE: {
        uint8_t slot;
        uint32_t appearance;
        if (!in->Get(&slot) || !in->Get(&appearance))
            return false;
        if (HCompositePlayer player = players[slot % PLAYERS]) {
            float scale = 0;
            const int applied = CompositeSetAppearance(player, appearance, &scale);
            Check(applied == 0 || applied == 1);
        }
        return true;
    }
    case OP_SET_TABARD: {
        uint8_t slot, hasTabard;
        uint32_t team;
        uint32_t words[7];
        if (!in->Get(&slot) || !in->Get(&hasTabard) || !in->Get(&team) || !in->Take(words, sizeof(words)))
            return false;
        if (HCompositePlayer player = players[slot % PLAYERS]) {
            if (hasTabard & 2)
                CompositeClearEmblem(player);
            else
                CompositeSetTabard(player, (hasTabard & 1) ? words : nullptr, team);
        }
        return true;
    }
    case OP_SET_MASKS: {
        uint8_t slot;
        uint32_t base, item;
        if (!in->Get(&slot) || !in->Get(&base) || !in->Get(&item))
            return false;
        if (HCompositePlayer player = players[slot % PLAYERS])
            CompositeSetPartMasks(player, base, item);
        return true;
    }
    case OP_SET_COMPONENT: {
        uint8_t slot, dye;
        uint32_t compositeId, colour;
        if (!in->Get(&slot) || !in->Get(&compositeId) || !in->Get(&colour) || !in->Get(&dye))
            return false;
        // Id 0 is the callers' to keep out (the mannequins do).
        if (HCompositePlayer player = players[slot % PLAYERS]; player && compositeId)
            CompositeSetComponent(player, compositeId, colour, dye);
        return true;
    }
    case OP_MANNEQUIN_SET: {
        uint8_t slot, count;
        uint32_t appearance;
        uint32_t ids[AV_MANNEQUIN_ITEMS], colours[AV_MANNEQUIN_ITEMS];
        uint8_t dyes[AV_MANNEQUIN_ITEMS];
        if (!in->Get(&slot) || !in->Get(&appearance) || !in->Get(&count) || !in->Take(ids, sizeof(ids)) ||
            !in->Take(colours, sizeof(colours)) || !in->Take(dyes, sizeof(dyes)))
            return false;
        // Slots and counts a little past the limits, as a server might send them.
        AvMannequinSet(slot % (AV_MANNEQUINS + 8), appearance, count % (AV_MANNEQUIN_ITEMS + 3), ids, colours, dyes);
        const AvMannequinRecord* record = AvMannequinFind(slot % (AV_MANNEQUINS + 8));
        Check(!record || record->itemCount <= AV_MANNEQUIN_ITEMS);
        Check(!record || (record->composite != nullptr) == record->dressed);
        return true;
    }
    case OP_MANNEQUIN_PLACE: {
        uint8_t slot;
        float position[3], facing[2];
        if (!in->Get(&slot) || !in->Take(position, sizeof(position)) || !in->Take(facing, sizeof(facing)))
            return false;
        AvMannequinPlace(slot % (AV_MANNEQUINS + 8), position, facing);
        return true;
    }
    case OP_MANNEQUIN_REMOVE: {
        uint8_t slot;
        if (!in->Get(&slot))
            return false;
        AvMannequinRemove(slot);
        const AvMannequinRecord* record = AvMannequinFind(slot);
        Check(!record || (!record->composite && !record->model));
        return true;
    }
    case OP_UPDATE:
        CompositeUpdate();
        return true;
    case OP_DATA: {
        // Composite data (u16 length, then the file's bytes) for the operations after it.
        // The program reads the file before any composite is made: the composites and
        // mannequins made so far go first.
        uint16_t length;
        if (!in->Get(&length) || length > in->size)
            return false;
        Reset(players);
        CompositeDataParse(length, in->data);
        in->data += length;
        in->size -= length;
        return true;
    }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096)
        return 0;
    TheContext();
    Reader in = {data, size};
    HCompositePlayer players[PLAYERS] = {};
    for (unsigned steps = 0; steps < 256 && Step(&in, players); ++steps) {
    }
    Reset(players);
    CompositeDataFree();
    return 0;
}
