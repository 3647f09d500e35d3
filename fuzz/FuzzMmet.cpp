// Material-effects files from outside: any input is read whole or refused whole, and a read
// table, its layer words converted, builds the material sets of a fixture geometry for each
// of its keys and the translucent and impostor keys without reading past anything. Every
// set and table is freed again before the next input.
//
// Input: the material-effects file.

#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrMaterialProgram.h"
#include "Engine/Model/Mmet/MmetRead.h"
#include "Engine/Model/ModelEffect.h"
#include "Engine/Model/ModelLoad.h"
#include "Engine/Model/ModelMtls.h"
#include "Engine/Model/ModelTex.h"
#include "Tests/Support/TestModelFile.h"
#include "fuzz/FuzzModelInput.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

namespace {

// Two layered materials, of two layers and of 15 (room for one effect layer), on textures
// beyond the names and blit slot 2.
ModelGeometry* Fixture() {
    static ModelGeometry* s_geometry = [] {
        TestModelGeometry g;
        TestModelLayeredMtl two, fifteen;
        TestModelShader s;
        s.texOp = 4;
        s.texFlags = 0x10;  // a layer that may lie beyond the texture names
        two.shaders = {s, s};
        two.shaders[1].texSlot = 3;
        two.pixelShaderId = 1;
        fifteen.shaders.assign(15, s);
        g.layered = {two, fifteen};
        g.slotModeFlag = 1;
        const float lo[3] = {-1, -1, -1}, hi[3] = {1, 1, 1};
        g.geosets = {TestModelBox(lo, hi, 0), TestModelBox(lo, hi, 1)};
        const std::string chunk = g.Chunk();
        ModelGeometry* geometry = new ModelGeometry(u"fuzz-fixture");
        FuzzModelCheck(ModelFileParseGeometry(geometry, chunk.data(), (uint32_t)chunk.size()) == 0);
        return geometry;
    }();
    return s_geometry;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzModelWriteInput(data, 0);
    MmetData parsed;
    const char* error = nullptr;
    if (!MmetParse(data, size, &parsed, &error)) {
        FuzzModelCheck(error && parsed.keys.empty() && parsed.entries.empty());
        return 0;
    }
    FuzzModelCheck(parsed.effects.size() == parsed.keys.size());
    FuzzModelCheck(parsed.entries.size() == parsed.keys.size() * parsed.MaterialCount());
    ModelConvertEffectLayers(&parsed);
    // Tables too large to make textures for quickly are read, not built.
    if (parsed.colors.size() > 64 || parsed.TextureCount() > 64)
        return 0;
    ModelEffectTable* table = ModelEffectGetTableById();
    table->data = std::move(parsed);
    table->loaded = true;
    for (uint32_t colour : table->data.colors)
        table->colorTextures.push_back(GrBuildColorTexture(colour));
    for (uint32_t i = 0; i < table->data.TextureCount(); ++i)
        table->textures.push_back(GrBuildColorTexture(0xFF808080));
    ModelGeometry* g = Fixture();
    std::vector<uint32_t> keys = {MODEL_MTL_KEY_TRANSLUCENT, MODEL_MTL_KEY_IMPOSTOR};
    for (size_t k = 0; k < table->data.keys.size() && k < 8; ++k)
        keys.push_back(table->data.keys[k]);
    for (uint32_t key : keys) {
        uint32_t flags = 0;
        CModelMtls* set = nullptr;
        ModelMtlsGet(g, key, nullptr, 3, &flags, &set);
        FuzzModelCheck(set && set->mtlCount == 2);
        for (uint32_t i = 0; i < set->mtlCount; ++i)
            FuzzModelCheck(set->mtls[i] != nullptr);
        ModelMtlsRelease(set);
    }
    ModelMtlsFlushIdle();
    ModelEffectsClearAll();
    IGrMaterialConstantShutdown();
    return 0;
}
