#pragma once
// Render-state mapping: materials carry fixed-function state as Direct3D 9 render states
// (0-63), sampler states (0-31, stages 0-6) and texture-stage states (0-31). The driver keeps
// each state's current value per context and turns a change into GL calls, sampler-object
// settings or fields of the fragment programs' uniform block. A state block is relative to
// the previous one: states it leaves out go back to their defaults, except the three the
// draw owns (fog, fog colour, texture factor). Texture-stage states are read by the
// fragment program generator; only their defaults live here.

#include <stdint.h>

struct GlContext;

constexpr uint32_t GL_STATE_NODEF = 0xFFFFFFFF;

// Direct3D 9 state numbers this driver maps.
enum : uint32_t {
    D3DRS_FILLMODE = 8,
    D3DRS_ALPHATESTENABLE = 15,
    D3DRS_SRCBLEND = 19,
    D3DRS_DESTBLEND = 20,
    D3DRS_CULLMODE = 22,
    D3DRS_ALPHAREF = 24,
    D3DRS_ALPHAFUNC = 25,
    D3DRS_ALPHABLENDENABLE = 27,
    D3DRS_FOGENABLE = 28,
    D3DRS_FOGCOLOR = 34,
    D3DRS_STENCILPASS = 55,
    D3DRS_STENCILFUNC = 56,
    D3DRS_TEXTUREFACTOR = 60,
};
enum : uint32_t {
    D3DSAMP_ADDRESSU = 1,
    D3DSAMP_ADDRESSV = 2,
    D3DSAMP_ADDRESSW = 3,
    D3DSAMP_MAGFILTER = 5,
    D3DSAMP_MINFILTER = 6,
    D3DSAMP_MIPFILTER = 7,
    D3DSAMP_MIPMAPLODBIAS = 8,
    D3DSAMP_MAXANISOTROPY = 10,
};

// At every surface re-creation and after a shader rebuild: defaults into GL, a new uniform
// buffer on binding point 0 and new sampler objects on units 0-8.
void GlRenderStateInit(GlContext* context);
// Deletes the sampler objects (with the shader objects) and the uniform buffer.
void GlRenderStateDeleteSamplers(GlContext* context);

// The value GL holds for the state: the stored one when set, else the default (a state
// without one stops).
uint32_t GlRenderStateGet(GlContext* context, uint32_t state);
uint32_t GlRenderStateGetDefault(uint32_t state);
void GlRenderStateSet(GlContext* context, uint32_t state, uint32_t value);
// block: {mask of states 0-31, mask of 32-63, the values of the set bits in rising order};
// length in words.
void GlApplyRenderStateBlock(GlContext* context, const uint32_t* block, uint32_t length);
// block: {mask, values}; stage 0-6.
void GlApplySamplerStateBlock(GlContext* context, uint32_t stage, const uint32_t* block, uint32_t length);
uint32_t GlSamplerStateGetDefault(uint32_t state);
// Stage -1 asks for no stage in particular.
uint32_t GlTssGetDefault(int stage, uint32_t state);
// Sends the block copy to its uniform buffer.
void GlUploadFragmentBlock(GlContext* context);

// The value maps, for their tests.
uint32_t GlMapBlend(uint32_t value);
uint32_t GlMapAddress(uint32_t value);
uint32_t GlMapFilter(uint32_t minFilter, uint32_t mipFilter);
uint32_t GlMapStencilOp(uint32_t value);
uint32_t GlMapCompare(uint32_t value);
