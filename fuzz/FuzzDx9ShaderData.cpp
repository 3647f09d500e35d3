// Material shader data: any "DX9S" chunk is validated without stopping or reading outside
// it; a chunk that passes gives techniques by both choosers, pass records whose arrays and
// shader entries lie where they say, and a binary shader object on the recording Direct3D 9
// stand-in whose every pass applies (BeginPass, GetPassInfo) and which then goes again.
// Input: one byte of device settings (bits 0-1 shader quality, bit 2 anisotropic filtering,
// bits 3-4 its capability level, bit 5 haze), then the chunk, which like the material
// block's walk must hold its whole size.

#include "Base/Rtl/Mem.h"
#include "Engine/Gr/Dx9/Dx9Bind.h"
#include "Engine/Gr/Dx9/Dx9Context.h"
#include "Engine/Gr/Dx9/Dx9Entry.h"
#include "Engine/Gr/Dx9/Dx9Shader.h"
#include "Engine/Gr/Dx9/Dx9ShaderBinary.h"
#include "Engine/Gr/Dx9/Dx9ShaderData.h"
#include "Engine/Gr/GrDdiServices.h"
#include "Engine/Gr/GrId.h"
#include "Engine/Gr/GrMaterialProgram.h"
#include "Platform/Loader/Loader.h"
#include "Platform/D3d9/StandIn/D3d9StandIn.h"
#include "Tests/Support/TestMaterialBlock.h"

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t SHADER_ID = 3;

void Check(bool condition, int line = __builtin_LINE()) {
    if (!condition) {
        fprintf(stderr, "check failed at line %d\n", line);
        abort();
    }
}

struct World {
    std::unique_ptr<CD3d9StandIn> standIn;
    Dx9Context context{};
    const uint8_t* chunk = nullptr;
    uint32_t anisotropic = 0;
    uint32_t caps = 0;
    uint32_t transforms[4] = {0x10, 0x11, 0x12, 0x13};
};

// Set before the first service call, which the set-up itself makes.
World* s_world;

const void* ProgramData(uint32_t, uint32_t code, uint32_t* flags, uint32_t* targets, uint32_t* count,
                        const uint32_t** table) {
    World& w = *s_world;
    *flags = 0x1000;
    *targets = 0;
    *count = 4;
    *table = w.transforms;
    return code == DX_SHADER_DATA_CHUNK ? w.chunk : nullptr;
}

bool Metric(uint32_t, uint32_t metric, uint32_t* value) {
    World& w = *s_world;
    if (metric == 12)
        *value = w.anisotropic;
    else if (metric == 19)
        *value = w.caps;
    else
        return false;
    return true;
}

World& TheWorld() {
    static World* s_made = [] {
        World* w = new World;
        s_world = w;
        D3d9StandInConfig config;
        config.adapters.push_back(D3d9StandInAdapterFixture(0x10DE, 0x0400, D3d9StandInDriverVersion(6, 14, 11, 6921),
                                                            "Stand-in Adapter"));
        w->standIn = std::make_unique<CD3d9StandIn>(std::move(config));
        HLoaderModule library = LoaderOpen("d3d9.dll");
        auto create = reinterpret_cast<PFN_Direct3DCreate9>(LoaderGetExport(library, "Direct3DCreate9"));
        Check(create != nullptr);
        IDirect3D9* d3d = create(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS params{};
        params.BackBufferWidth = 64;
        params.BackBufferHeight = 64;
        params.BackBufferFormat = D3DFMT_X8R8G8B8;
        params.SwapEffect = D3DSWAPEFFECT_DISCARD;
        params.Windowed = 1;
        Check(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &params,
                                &w->context.device) == D3D_OK);
        w->context.adapter.psVersion = 0xFFFF0200;
        w->context.adapter.vsVersion = 0xFFFE0200;
        IGrDdiServices services = *IGrDdiServicesGet();
        services.shaderGetProgramData = ProgramData;
        services.deviceGetMetric = Metric;
        services.shaderIsBinary = [](uint32_t) { return 1u; };
        services.idMarkCreated = [](uint32_t, uint32_t, uint32_t) {};
        Dx9EntrySetServices(&services);
        Dx9ShaderInitState(&w->context);
        // Constant names the shaders register stay for the process, as in the program, and go
        // with its shutdown.
        atexit(IGrMaterialConstantShutdown);
        // The shader table grows only through the lookup: one valid object makes room.
        static std::vector<uint32_t> s_seed;
        std::string seed = TestDx9sChunk(TestDx9s());
        s_seed.assign((seed.size() + 3) / 4, 0);
        memcpy(s_seed.data(), seed.data(), seed.size());
        w->chunk = (const uint8_t*)s_seed.data();
        w->context.shaderQuality = 3;
        Dx9ShaderGet(&w->context, SHADER_ID);
        Dx9ShaderFree(&w->context, SHADER_ID);
        return w;
    }();
    return *s_made;
}

int32_t Register(void* user, const GrShaderEntry* e) {
    // Every byte the caches will read of the entry.
    Check(e->tokenCount != 0);
    uint32_t sum = 0;
    for (uint32_t i = 0; i < e->tokenCount; ++i)
        sum += e->tokens[i];
    for (uint32_t i = 0; i < e->constantCount; ++i) {
        sum += e->registerWords[i];
        Check(e->registerWords[i] >> 16 != 0);
        sum += (uint32_t)strlen(e->names[i]);
    }
    *static_cast<uint32_t*>(user) += sum | 1;
    return 0;
}

void CheckPasses(const uint8_t* chunk, uint32_t technique, const DxPassArray& passes) {
    DxDataTechnique t = DxDataGetTechnique(chunk, technique);
    Check(passes.Count() == t.passCount);
    for (uint32_t p = 0; p < passes.Count(); ++p) {
        DxDataPass data = DxDataGetPass(t, p);
        const DxPass& record = passes[p];
        Check(data.samplerCount <= DX_SHADER_MAX_SAMPLERS && data.texCoordCount <= DX_SHADER_MAX_TEXCOORDS);
        Check(record.cullMode >= 1 && record.cullMode <= 3);
        const uint32_t* w = record.samplerWords;
        Check(w[0] == data.samplerCount);
        for (uint32_t i = 0; i < data.samplerCount; ++i) {
            const uint32_t* block = w + w[1 + i];
            uint32_t last = block[__builtin_popcount(block[0])];  // read to the block's end
            (void)last;
            (void)record.samplerLayers[i];
        }
        for (uint32_t i = 0; i < data.texCoordCount; ++i)
            (void)record.transforms[i];
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    World& w = TheWorld();
    if (size < 1 + 8)
        return 0;
    uint8_t settings = data[0];
    ++data;
    --size;
    uint64_t chunkBytes = 8 + (uint64_t)MemLoad32(data + 4);
    if (chunkBytes > size)
        return 0;
    // Exactly the chunk's bytes, word-aligned as the block's copy, so that any read past
    // its end is caught.
    std::vector<uint8_t> chunk(data, data + chunkBytes);
    const uint8_t* c = chunk.data();
    if (!IDxShaderBinaryValidate(c))
        return 0;

    uint32_t quality = settings & 3;
    for (DxTechniqueRule rule : {DX_TECHNIQUE_RULE_VERSIONED, DX_TECHNIQUE_RULE_LAST}) {
        uint32_t technique = DxShaderDataChooseTechnique(c, rule, quality, 0x200, 0x200, SHADER_ID);
        Check(technique == DX_SHADER_NO_TECHNIQUE || technique < DxDataTechniqueCount(c));
        if (technique == DX_SHADER_NO_TECHNIQUE)
            continue;
        uint32_t registered = 0;
        DxPassArray passes;
        DxShaderDataBuildPasses(c, technique, settings, 4, w.transforms, 8, Register, &registered, &passes);
        CheckPasses(c, technique, passes);
        DxPassDestroyRun(passes.Ptr(), passes.Count());
    }

    w.chunk = c;
    w.context.shaderQuality = quality;
    w.anisotropic = settings >> 2 & 1;
    w.caps = (settings >> 3 & 3) << 1;
    w.context.hazeOn = settings >> 5 & 1;
    w.context.hazeColorArgb = 0xFF336699;
    DxShader* shader = IDxShaderBinaryCreate(&w.context, SHADER_ID);
    Check(shader->IsValid() == (shader->GetPassCount() != 0));
    for (uint32_t p = 0; p < shader->GetPassCount(); ++p) {
        DxPassSetup setup{};
        Check(shader->BeginPass(p, &setup) == 1);
        for (uint32_t i = 0; i < setup.bindingCount; ++i)
            (void)setup.bindings[i];
        DxPassInfo info{};
        shader->GetPassInfo(p, &info);
        Check(info.texCoordCount == setup.texCoordCount);
    }
    DxPassSetup setup{};
    Check(shader->BeginPass(shader->GetPassCount(), &setup) == 0);
    delete shader;
    Check(Dx9ShaderEntry(&w.context, SHADER_ID) == nullptr);
    w.chunk = nullptr;
    w.standIn->ClearCalls();
    return 0;
}
