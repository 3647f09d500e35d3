#include "Engine/Gr/Dx9/Dx9VsGen.h"

#include "Base/Rtl/Log.h"
#include "Engine/Gr/GrFvf.h"

#include <string.h>

namespace {

// Shader-model opcodes the generator writes.
enum : uint32_t {
    OP_MOV = 1, OP_ADD = 2, OP_MAD = 4, OP_MUL = 5, OP_RCP = 6, OP_RSQ = 7, OP_DP3 = 8,
    OP_DP4 = 9, OP_MIN = 10, OP_MAX = 11, OP_SLT = 12, OP_M4X4 = 20, OP_M4X3 = 21,
    OP_M3X3 = 23, OP_DCL = 31, OP_DEF = 81,
};

enum : uint32_t {
    REG_TEMP = 0, REG_INPUT = 1, REG_CONST = 2, REG_ADDR = 3, REG_RASTOUT = 4,
    REG_ATTROUT = 5, REG_TEXCRDOUT = 6,
};

enum : uint32_t {
    USAGE_POSITION = 0, USAGE_BLENDINDICES = 2, USAGE_NORMAL = 3, USAGE_TEXCOORD = 5,
    USAGE_TANGENT = 6, USAGE_BINORMAL = 7, USAGE_COLOR = 10,
};

constexpr uint32_t NONE = 0xFFFFFFFF;
constexpr uint32_t MX = 1, MY = 2, MZ = 4, MW = 8, MXY = 3, MXYZ = 7, MALL = 15;
constexpr uint32_t SWZ_ID = 0xE4, SWZ_X = 0x00, SWZ_Y = 0x55, SWZ_Z = 0xAA, SWZ_W = 0xFF;
constexpr uint32_t SWZ_WYZX = 0x27;
constexpr uint32_t RELATIVE = 0x2000;
constexpr uint32_t ENGINE_CONSTANTS = 54;
constexpr uint32_t ID_VIEW = 1, ID_VIEW_PROJ = 2, ID_WORLD = 3, ID_WORLD_VIEW = 4;
constexpr uint32_t ID_WORLD_VIEW_PROJ = 5, ID_LIGHT_AMBIENT = 6, ID_LIGHT_DIR_DIFFUSE = 7;
constexpr uint32_t ID_LIGHT_DIR_DIR = 15, ID_LIGHT_PT_DIFFUSE = 23, ID_LIGHT_PT_POS = 31;
constexpr uint32_t ID_TEX_TRANS = 39, ID_CAMERA_POSITION = 47, ID_HAZE_HEIGHT = 51;
constexpr uint32_t ID_HAZE_PARAMS = 52, ID_BONES = 53;
// Constant registers from 53 hold the bone palette; literals are placeholders from 512 until
// the program is finished.
constexpr uint32_t BONE_REGISTER = 53;
constexpr uint32_t LITERAL_BASE = 512;
constexpr uint32_t TEMP_NONE_FREE = 0xFFFFFFFF;

uint32_t Reg(uint32_t type, uint32_t number) {
    return 0x80000000 | ((type & 7) << 28) | ((type & 0x18) << 8) | number;
}
uint32_t Dst(uint32_t reg, uint32_t mask) {
    return (reg & ~0x0FFF0000u) | mask << 16;
}
uint32_t Src(uint32_t reg, uint32_t swizzle = SWZ_ID, bool negate = false) {
    return (reg & ~0x0FFF0000u) | swizzle << 16 | (negate ? 1u << 24 : 0);
}
uint32_t Neg(uint32_t reg) {
    return Src(reg, SWZ_ID, true);
}
uint32_t RegNumber(uint32_t token) {
    return token & 0x7FF;
}

struct VsGenContext {
    std::vector<uint32_t>* tokens;
    std::vector<uint32_t>* bindings;
    uint32_t state;
    VsGenFormat format;
    uint32_t boneCount;
    bool failed;
    uint32_t regCache[ENGINE_CONSTANTS];
    std::vector<float> literals;
    uint32_t constRegIndex;
    uint32_t tempRegisters;
    // Derived values, computed once on first need and kept to the end of the program.
    struct {
        uint32_t normal, tangent, binormal;
        uint32_t worldPos, viewPos, worldNormal, viewNormal, tangentNormal;
        uint32_t eyeDirWorld, halfAngleWorld, viewEye, viewHalf;
        uint32_t worldLight, objectLight, tangentEye, tangentHalf, tangentLight;
        uint32_t viewAngle, lightAccum, lightAccumDual, oPos;
    } temp;
};

void Emit(VsGenContext* g, uint32_t op, uint32_t dst, uint32_t s0 = 0, uint32_t s1 = 0,
          uint32_t s2 = 0, int sources = -1) {
    std::vector<uint32_t>& t = *g->tokens;
    t.push_back(op);
    t.push_back(dst);
    int n = sources >= 0 ? sources : (s2 ? 3 : s1 ? 2 : s0 ? 1 : 0);
    if (n > 0)
        t.push_back(s0);
    if (n > 1)
        t.push_back(s1);
    if (n > 2)
        t.push_back(s2);
}

// A failed allocation marks the key as yielding no program; the register returned is only
// there so the emission can run on to the end.
uint32_t TempAlloc(VsGenContext* g) {
    if (g->tempRegisters == TEMP_NONE_FREE) {
        g->failed = true;
        return Reg(REG_TEMP, 0);
    }
    uint32_t n = 0;
    while (g->tempRegisters & (1u << n))
        ++n;
    g->tempRegisters |= 1u << n;
    return Reg(REG_TEMP, n);
}

void TempFree(VsGenContext* g, uint32_t reg) {
    uint32_t bit = 1u << (RegNumber(reg) & 31);
    if (bit & g->tempRegisters)
        g->tempRegisters &= ~bit;
}

uint32_t Const(VsGenContext* g, uint32_t id, uint32_t count) {
    if (g->regCache[id] != NONE)
        return g->regCache[id];
    uint32_t first;
    if (id == ID_BONES) {
        first = BONE_REGISTER;
        count = 3 * g->boneCount;
    } else {
        first = g->constRegIndex;
        g->constRegIndex += count;
        // Allocated constants must stay below the bone palette.
        if (g->constRegIndex > BONE_REGISTER)
            g->failed = true;
    }
    g->bindings->push_back(id);
    g->bindings->push_back(first | count << 16);
    g->regCache[id] = Reg(REG_CONST, first);
    return g->regCache[id];
}

uint32_t Literal(VsGenContext* g, float x) {
    uint32_t i = 0;
    while (i < g->literals.size() && g->literals[i] != x)
        ++i;
    if (i == g->literals.size()) {
        if (g->literals.size() == g->literals.capacity())
            g->literals.reserve(g->literals.size() + 64);
        g->literals.push_back(x);
    }
    return Reg(REG_CONST, LITERAL_BASE + i);
}

void Normalize(VsGenContext* g, uint32_t r) {
    Emit(g, OP_DP3, Dst(r, MW), Src(r), Src(r));
    Emit(g, OP_RSQ, Dst(r, MW), Src(r, SWZ_W));
    Emit(g, OP_MUL, Dst(r, MXYZ), Src(r), Src(r, SWZ_W));
}

// Row k of the world transform: the bone palette through a0.x when skinned.
uint32_t WorldRow(VsGenContext* g, uint32_t k) {
    if (g->format.skinned)
        return (Const(g, ID_BONES, 0) + k) | RELATIVE;
    return Const(g, ID_WORLD, 3) + k;
}

uint32_t WorldPos(VsGenContext* g) {
    if (g->temp.worldPos == NONE) {
        uint32_t m = WorldRow(g, 0);
        uint32_t w = TempAlloc(g);
        Emit(g, OP_M4X3, Dst(w, MXYZ), Src(Reg(REG_INPUT, 0)), Src(m));
        Emit(g, OP_MOV, Dst(w, MW), Src(Literal(g, 1.0f)));
        g->temp.worldPos = w;
    }
    return g->temp.worldPos;
}

uint32_t ViewPos(VsGenContext* g) {
    if (g->temp.viewPos == NONE) {
        uint32_t from, m;
        if (g->format.skinned) {
            from = WorldPos(g);
            m = Const(g, ID_VIEW, 3);
        } else {
            from = Reg(REG_INPUT, 0);
            m = Const(g, ID_WORLD_VIEW, 3);
        }
        uint32_t p = TempAlloc(g);
        Emit(g, OP_M4X3, Dst(p, MXYZ), Src(from), Src(m));
        Emit(g, OP_MOV, Dst(p, MW), Src(Literal(g, 1.0f)));
        g->temp.viewPos = p;
    }
    return g->temp.viewPos;
}

// The view position when it exists, else a scratch register with the depth in z that the
// caller releases.
uint32_t ViewDepth(VsGenContext* g, bool* scratch) {
    *scratch = g->temp.viewPos == NONE;
    if (!*scratch)
        return g->temp.viewPos;
    uint32_t from, row;
    if (g->temp.worldPos != NONE) {
        from = g->temp.worldPos;
        row = Const(g, ID_VIEW, 3) + 2;
    } else {
        from = Reg(REG_INPUT, 0);
        row = Const(g, ID_WORLD_VIEW, 3) + 2;
    }
    uint32_t z = TempAlloc(g);
    Emit(g, OP_DP4, Dst(z, MZ), Src(from), Src(row));
    return z;
}

uint32_t WorldNormal(VsGenContext* g) {
    if (g->temp.worldNormal == NONE) {
        uint32_t m = WorldRow(g, 0);
        uint32_t n = TempAlloc(g);
        Emit(g, OP_M3X3, Dst(n, MXYZ), Src(g->temp.normal), Src(m));
        Normalize(g, n);
        g->temp.worldNormal = n;
    }
    return g->temp.worldNormal;
}

uint32_t ViewNormal(VsGenContext* g) {
    if (g->temp.viewNormal == NONE) {
        uint32_t from, m;
        if (g->format.skinned) {
            from = WorldNormal(g);
            m = Const(g, ID_VIEW, 3);
        } else {
            from = g->temp.normal;
            m = Const(g, ID_WORLD_VIEW, 3);
        }
        uint32_t n = TempAlloc(g);
        Emit(g, OP_M3X3, Dst(n, MXYZ), Src(from), Src(m));
        Normalize(g, n);
        g->temp.viewNormal = n;
    }
    return g->temp.viewNormal;
}

uint32_t TangentNormal(VsGenContext* g) {
    if (g->temp.tangentNormal == NONE) {
        uint32_t n = TempAlloc(g);
        Emit(g, OP_MOV, Dst(n, MXY), Src(Literal(g, 0.0f)));
        Emit(g, OP_MOV, Dst(n, MZ | MW), Src(Literal(g, 1.0f)));
        g->temp.tangentNormal = n;
    }
    return g->temp.tangentNormal;
}

uint32_t EyeDirWorld(VsGenContext* g) {
    if (g->temp.eyeDirWorld == NONE) {
        uint32_t camera = Const(g, ID_CAMERA_POSITION, 1);
        uint32_t w = WorldPos(g);
        uint32_t e = TempAlloc(g);
        Emit(g, OP_ADD, Dst(e, MXYZ), Src(camera), Neg(w));
        Normalize(g, e);
        g->temp.eyeDirWorld = e;
    }
    return g->temp.eyeDirWorld;
}

uint32_t HalfAngleWorld(VsGenContext* g) {
    if (g->temp.halfAngleWorld == NONE) {
        uint32_t e = EyeDirWorld(g);
        uint32_t l = Const(g, ID_LIGHT_DIR_DIR, 1);
        uint32_t h = TempAlloc(g);
        Emit(g, OP_ADD, Dst(h, MXYZ), Src(e), Neg(l));
        Normalize(g, h);
        g->temp.halfAngleWorld = h;
    }
    return g->temp.halfAngleWorld;
}

uint32_t ViewEye(VsGenContext* g) {
    if (g->temp.viewEye == NONE) {
        uint32_t p = ViewPos(g);
        uint32_t r = TempAlloc(g);
        Emit(g, OP_DP3, Dst(r, MW), Src(p), Src(p));
        Emit(g, OP_RSQ, Dst(r, MW), Src(r, SWZ_W));
        Emit(g, OP_MUL, Dst(r, MXYZ), Neg(p), Src(r, SWZ_W));
        g->temp.viewEye = r;
    }
    return g->temp.viewEye;
}

uint32_t ViewHalf(VsGenContext* g) {
    if (g->temp.viewHalf == NONE) {
        uint32_t h = HalfAngleWorld(g);
        uint32_t view = Const(g, ID_VIEW, 3);
        uint32_t r = TempAlloc(g);
        for (uint32_t k = 0; k < 3; ++k)
            Emit(g, OP_DP3, Dst(r, 1u << k), Src(h), Src(view + k));
        g->temp.viewHalf = r;
    }
    return g->temp.viewHalf;
}

uint32_t WorldLight(VsGenContext* g) {
    if (g->temp.worldLight == NONE) {
        uint32_t dir = Const(g, ID_LIGHT_DIR_DIR, 1);
        uint32_t l = TempAlloc(g);
        Emit(g, OP_MOV, Dst(l, MALL), Src(dir));
        Emit(g, OP_MOV, Dst(l, MALL), Neg(l));
        g->temp.worldLight = l;
    }
    return g->temp.worldLight;
}

// The world vector v (swizzles replicate its components) into object space: the transpose of
// the world rotation, whose rows are the world axes.
uint32_t ToObject(VsGenContext* g, uint32_t v, bool negate) {
    uint32_t m0 = WorldRow(g, 0), m1 = WorldRow(g, 1), m2 = WorldRow(g, 2);
    uint32_t s = TempAlloc(g);
    Emit(g, OP_MUL, Dst(s, MALL), Src(v, SWZ_X, negate), Src(m0));
    Emit(g, OP_MAD, Dst(s, MALL), Src(v, SWZ_Y, negate), Src(m1), Src(s));
    Emit(g, OP_MAD, Dst(s, MALL), Src(v, SWZ_Z, negate), Src(m2), Src(s));
    return s;
}

uint32_t ObjectLight(VsGenContext* g) {
    if (g->temp.objectLight == NONE)
        g->temp.objectLight = ToObject(g, Const(g, ID_LIGHT_DIR_DIR, 1), true);
    return g->temp.objectLight;
}

// The object vector s in the vertex's tangent frame (T, B, N), renormalised.
uint32_t ToTangent(VsGenContext* g, uint32_t s, bool negate, uint32_t t) {
    Emit(g, OP_DP3, Dst(t, MX), Src(g->temp.tangent), Src(s, SWZ_ID, negate));
    Emit(g, OP_DP3, Dst(t, MY), Src(g->temp.binormal), Src(s, SWZ_ID, negate));
    Emit(g, OP_DP3, Dst(t, MZ), Src(g->temp.normal), Src(s, SWZ_ID, negate));
    TempFree(g, s);
    Normalize(g, t);
    return t;
}

uint32_t TangentEye(VsGenContext* g) {
    if (g->temp.tangentEye == NONE) {
        uint32_t s = ToObject(g, EyeDirWorld(g), false);
        g->temp.tangentEye = ToTangent(g, s, true, TempAlloc(g));
    }
    return g->temp.tangentEye;
}

uint32_t TangentHalf(VsGenContext* g) {
    if (g->temp.tangentHalf == NONE) {
        uint32_t s = ToObject(g, HalfAngleWorld(g), false);
        g->temp.tangentHalf = ToTangent(g, s, false, TempAlloc(g));
    }
    return g->temp.tangentHalf;
}

uint32_t TangentLight(VsGenContext* g) {
    if (g->temp.tangentLight == NONE) {
        uint32_t dir = Const(g, ID_LIGHT_DIR_DIR, 1);
        uint32_t l = TempAlloc(g);
        Emit(g, OP_MOV, Dst(l, MALL), Src(dir));
        uint32_t s = ToObject(g, l, true);
        g->temp.tangentLight = ToTangent(g, s, false, l);
    }
    return g->temp.tangentLight;
}

uint32_t ViewAngle(VsGenContext* g) {
    if (g->temp.viewAngle == NONE) {
        uint32_t e = EyeDirWorld(g);
        uint32_t n = WorldNormal(g);
        uint32_t f = TempAlloc(g);
        Emit(g, OP_DP3, Dst(f, MX), Src(e), Src(n));
        g->temp.viewAngle = f;
    }
    return g->temp.viewAngle;
}

// dst = src, halved when the state asks for it.
void EmitOutput(VsGenContext* g, uint32_t dst, uint32_t src) {
    if (g->state & 0x1000)
        Emit(g, OP_MUL, dst, Src(src), Src(Literal(g, 0.5f)));
    else
        Emit(g, OP_MOV, dst, Src(src));
}

void EmitLighting(VsGenContext* g) {
    uint32_t state = g->state;
    bool diffuse = state & 0x100, dual = state & 0x200, viewAngle = state & 0x400;
    if (!diffuse && !dual)
        return;
    // Without a normal nothing reads the factor, and computing it would read an undeclared v2.
    uint32_t f = viewAngle && g->format.normal ? ViewAngle(g) : NONE;
    uint32_t oD0 = Reg(REG_ATTROUT, 0), oD1 = Reg(REG_ATTROUT, 1);
    if (g->format.color || !g->format.normal) {
        uint32_t from = g->format.color ? Src(Reg(REG_INPUT, 5)) : Src(Literal(g, 1.0f));
        if (diffuse)
            Emit(g, OP_MOV, Dst(oD0, MALL), from);
        if (dual)
            Emit(g, OP_MOV, Dst(oD1, MALL), from);
        return;
    }
    uint32_t& accum = g->temp.lightAccum;
    uint32_t& accumDual = g->temp.lightAccumDual;
    if (diffuse) {
        accum = TempAlloc(g);
        if (dual)
            Emit(g, OP_MOV, Dst(accum, MALL), Src(Literal(g, 0.0f)));
    }
    if (dual)
        accumDual = TempAlloc(g);
    uint32_t ambient = Const(g, ID_LIGHT_AMBIENT, 1);
    Emit(g, OP_MOV, Dst(dual ? accumDual : accum, MALL), Src(ambient));

    uint32_t dirCount = state & 7, pointCount = (state >> 3) & 7;
    for (uint32_t i = diffuse ? 0 : 1; i < dirCount; ++i) {
        uint32_t n = WorldNormal(g);
        uint32_t dir = Const(g, ID_LIGHT_DIR_DIR + i, 1);
        uint32_t a = TempAlloc(g);
        Emit(g, OP_DP3, Dst(a, MX), Src(n), Neg(dir));
        if (state & 0x800) {
            uint32_t half = Literal(g, 0.5f);
            Emit(g, OP_MAD, Dst(a, MX), Src(a, SWZ_X), Src(half), Src(half));
            Emit(g, OP_MUL, Dst(a, MX), Src(a, SWZ_X), Src(a, SWZ_X));
        }
        if (viewAngle)
            Emit(g, OP_MUL, Dst(a, MX), Src(a, SWZ_X), Src(f, SWZ_X));
        else
            Emit(g, OP_MAX, Dst(a, MX), Src(a, SWZ_X), Src(Literal(g, 0.0f)));
        uint32_t color = Const(g, ID_LIGHT_DIR_DIFFUSE + i, 1);
        uint32_t acc = dual && i > 0 ? accumDual : accum;
        Emit(g, OP_MAD, Dst(acc, MALL), Src(a, SWZ_X), Src(color), Src(acc));
        TempFree(g, a);
    }
    uint32_t out = dual ? accumDual : accum;
    for (uint32_t i = 0; i < pointCount; ++i) {
        uint32_t pos = Const(g, ID_LIGHT_PT_POS + i, 1);
        uint32_t w = WorldPos(g);
        uint32_t n = WorldNormal(g);
        uint32_t a = TempAlloc(g), gr = TempAlloc(g), d = TempAlloc(g);
        Emit(g, OP_ADD, Dst(a, MALL), Src(pos), Neg(w));
        Emit(g, OP_DP3, Dst(a, MW), Src(a), Src(a));
        Emit(g, OP_RSQ, Dst(a, MW), Src(a, SWZ_W));
        Emit(g, OP_MUL, Dst(a, MXYZ), Src(a), Src(a, SWZ_W));
        Emit(g, OP_DP3, Dst(gr, MALL), Src(n), Src(a));
        if (viewAngle)
            Emit(g, OP_MUL, Dst(gr, MALL), Src(gr), Src(f, SWZ_X));
        else
            Emit(g, OP_MAX, Dst(gr, MALL), Src(gr), Src(Literal(g, 0.0f)));
        Emit(g, OP_MUL, Dst(gr, MALL), Src(gr), Src(a, SWZ_W));
        Emit(g, OP_RCP, Dst(a, MW), Src(a, SWZ_W));
        Emit(g, OP_MUL, Dst(gr, MALL), Src(gr), Src(pos, SWZ_W));
        uint32_t color = Const(g, ID_LIGHT_PT_DIFFUSE + i, 1);
        Emit(g, OP_SLT, Dst(d, MX), Src(a, SWZ_W), Src(color, SWZ_W));
        Emit(g, OP_MUL, Dst(gr, MALL), Src(gr), Src(d, SWZ_X));
        Emit(g, OP_MAD, Dst(out, MALL), Src(gr), Src(color), Src(out));
        TempFree(g, d);
        TempFree(g, gr);
        TempFree(g, a);
    }
    if (!dual) {
        EmitOutput(g, Dst(oD0, MXYZ), accum);
        Emit(g, OP_MOV, Dst(oD0, MW), Src(Literal(g, 1.0f)));
    } else {
        if (diffuse && dirCount + pointCount == 1) {
            EmitOutput(g, Dst(oD0, MALL), accum);
        } else if (diffuse) {
            uint32_t d = TempAlloc(g);
            Emit(g, OP_MIN, Dst(d, MALL), Src(accumDual), Src(Literal(g, 0.0f)));
            Emit(g, OP_ADD, Dst(d, MALL), Src(accum), Src(d));
            EmitOutput(g, Dst(oD0, MALL), d);
            TempFree(g, d);
        }
        EmitOutput(g, Dst(oD1, MXYZ), accumDual);
        Emit(g, OP_MOV, Dst(oD1, MW), Src(Literal(g, 1.0f)));
    }
    if (accum != NONE)
        TempFree(g, accum);
    if (accumDual != NONE)
        TempFree(g, accumDual);
}

// The vector of source 8-12 in a space; NONE for a combination without one.
uint32_t SpaceVector(VsGenContext* g, uint32_t source, uint32_t space) {
    static const uint8_t kinds[5][4] = {
        {0, 1, 2, 3}, {0, 4, 5, 6}, {7, 8, 0, 9}, {10, 11, 12, 13}, {14, 14, 15, 16},
    };
    if (space > 3)
        return NONE;
    switch (kinds[source - 8][space]) {
    case 1: return TangentEye(g);
    case 2: return ViewEye(g);
    case 3: return EyeDirWorld(g);
    case 4: return TangentHalf(g);
    case 5: return ViewHalf(g);
    case 6: return HalfAngleWorld(g);
    case 7: return ObjectLight(g);
    case 8: return TangentLight(g);
    case 9: return WorldLight(g);
    case 10: return g->temp.normal;
    case 11: return TangentNormal(g);
    case 12: return ViewNormal(g);
    case 13: return WorldNormal(g);
    case 14: return Reg(REG_INPUT, 0);
    case 15: return ViewPos(g);
    case 16: return WorldPos(g);
    }
    return NONE;
}

void EmitTexCoord(VsGenContext* g, uint32_t index, uint32_t desc, uint32_t* t, uint32_t* c) {
    bool toColor = desc != NONE && (desc & 0x20000);
    if (toColor && *c > 1) {
        g->failed = true;  // only two colour outputs exist
        return;
    }
    uint32_t outTex = Reg(REG_TEXCRDOUT, *t), outColor = Reg(REG_ATTROUT, *c);
    if (desc == NONE) {
        Emit(g, OP_MOV, Dst(outTex, MXY), Src(Literal(g, 0.0f)));
        ++*t;
        return;
    }
    uint32_t source = desc & 0xF, space = (desc >> 4) & 0xF;
    if (source >= 14) {
        g->failed = true;
        return;
    }
    uint32_t scratch[4];
    uint32_t scratchCount = 0;
    uint32_t v;
    bool three = (desc & 0x200) != 0;
    if (source < 8) {
        if (source >= g->format.texCoordSets) {
            uint32_t zero = Src(Literal(g, 0.0f));
            if (toColor) {
                Emit(g, OP_MOV, Dst(outColor, MALL), zero);
                ++*c;
            } else {
                Emit(g, OP_MOV, Dst(outTex, MXY), zero);
                ++*t;
            }
            return;
        }
        v = Reg(REG_INPUT, 7 + source);
    } else if (source == 13) {
        uint32_t pos = g->temp.oPos;
        if (pos == NONE) {
            g->failed = true;  // the clip position is kept only for a plain depth descriptor
            return;
        }
        uint32_t r = TempAlloc(g);
        scratch[scratchCount++] = r;
        Emit(g, OP_RCP, Dst(r, MY), Src(pos, SWZ_W));
        Emit(g, OP_MUL, Dst(r, MX), Src(pos, SWZ_Z), Src(r, SWZ_Y));
        v = r;
    } else {
        v = SpaceVector(g, source, space);
        if (v == NONE) {
            LogWrite(LOG_TYPE_ERROR, "Unhandled vector / space combination %u, %u.", source, space);
            v = Literal(g, 0.0f);
        }
        if (source == 9 || source == 10 || (source == 8 && space == 1))
            three = true;
    }
    if (desc & 0x2000) {
        uint32_t n;
        switch (space) {
        case 0: n = Reg(REG_INPUT, 0); break;
        case 1: n = TangentNormal(g); break;
        case 2: n = ViewNormal(g); break;
        case 3: n = WorldNormal(g); break;
        default: g->failed = true; return;
        }
        uint32_t r = TempAlloc(g);
        scratch[scratchCount++] = r;
        Emit(g, OP_DP3, Dst(r, MALL), Neg(v), Src(n));
        Emit(g, OP_ADD, Dst(r, MALL), Src(r), Src(r));
        Emit(g, OP_MAD, Dst(r, MXYZ), Neg(r), Src(n), Neg(v));
        v = r;
    }
    if (desc & 0x400) {
        uint32_t half = Literal(g, 0.5f);
        uint32_t r = TempAlloc(g);
        scratch[scratchCount++] = r;
        Emit(g, OP_MAD, Dst(r, MX), Src(v, SWZ_X), Src(half), Src(half));
        Emit(g, OP_MAD, Dst(r, MY), Src(v, SWZ_Y, true), Src(half), Src(half));
        v = r;
        three = false;
    }
    if (desc & 0x18000) {
        uint32_t x = Const(g, ID_TEX_TRANS + index, 3);
        uint32_t p = TempAlloc(g), q = TempAlloc(g);
        if (desc & 0x8000) {
            Emit(g, OP_MOV, Dst(p, MXY), Src(v));
            Emit(g, OP_MOV, Dst(p, MZ | MW), Src(Literal(g, 1.0f)));
        } else {
            Emit(g, OP_MOV, Dst(p, MXYZ), Src(v));
            Emit(g, OP_MOV, Dst(p, MW), Src(Literal(g, 1.0f)));
        }
        Emit(g, OP_DP4, Dst(q, MX), Src(p), Src(x));
        Emit(g, OP_DP4, Dst(q, MY), Src(p), Src(x + 1));
        bool twoComponent = (desc & 0x8000) || !three;
        if (!twoComponent || (desc & 0x100))
            Emit(g, OP_DP4, Dst(q, MZ | MW), Src(p), Src(x + 2));
        TempFree(g, p);
        scratch[scratchCount++] = q;
        v = q;
    }
    if (toColor) {
        uint32_t half = Literal(g, 0.5f);
        Emit(g, OP_MAD, Dst(outColor, MALL), Src(v, desc & 0x40000 ? SWZ_WYZX : SWZ_ID), Src(half),
             Src(half));
        ++*c;
    } else {
        uint32_t mask = desc & 0x100 ? MALL : three ? MXYZ : MXY;
        Emit(g, OP_MOV, Dst(outTex, mask), Src(v));
        ++*t;
    }
    while (scratchCount)
        TempFree(g, scratch[--scratchCount]);
}

void EmitHaze(VsGenContext* g) {
    uint32_t mode = (g->state >> 6) & 3;
    if (mode == 2)
        return;
    uint32_t fog = Reg(REG_RASTOUT, 1);
    uint32_t params = Const(g, ID_HAZE_PARAMS, 1);
    bool scratch;
    if (mode == 0) {
        uint32_t z = ViewDepth(g, &scratch);
        Emit(g, OP_MAD, Dst(fog, MALL), Src(z, SWZ_Z, true), Src(params, SWZ_Z),
             Src(params, SWZ_W));
        if (scratch)
            TempFree(g, z);
        return;
    }
    uint32_t w = WorldPos(g);
    uint32_t z = ViewDepth(g, &scratch);
    uint32_t height = Const(g, ID_HAZE_HEIGHT, 1);
    uint32_t d = TempAlloc(g);
    Emit(g, OP_MAD, Dst(d, MX), Src(z, SWZ_Z, true), Src(params, SWZ_Z), Src(params, SWZ_W));
    Emit(g, OP_MAD, Dst(d, MY), Src(w, SWZ_Z, true), Src(height, SWZ_Z), Src(height, SWZ_W));
    Emit(g, OP_MOV, Dst(d, MW), Src(Literal(g, 1.0f)));
    Emit(g, OP_MAD, Dst(d, MZ), Src(z, SWZ_Z, true), Src(height, SWZ_Y), Src(d, SWZ_W));
    Emit(g, OP_MIN, Dst(d, MX), Src(d, SWZ_X), Src(d, SWZ_Y));
    Emit(g, OP_MAX, Dst(fog, MALL), Src(d, SWZ_X), Src(d, SWZ_Z));
    TempFree(g, d);
    if (scratch)
        TempFree(g, z);
}

void EmitDcl(VsGenContext* g, uint32_t usage, uint32_t index, uint32_t reg) {
    g->tokens->push_back(OP_DCL);
    g->tokens->push_back(0x80000000 | usage | index << 16);
    g->tokens->push_back(Dst(Reg(REG_INPUT, reg), MALL));
}

// Literal placeholders become components of the pool's registers behind the engine
// constants, and the pool's def instructions follow the version token.
bool ResolveLiterals(VsGenContext* g) {
    std::vector<float>& pool = g->literals;
    while (pool.size() % 4)
        pool.push_back(0.0f);
    uint32_t base = g->constRegIndex;
    g->constRegIndex += (uint32_t)pool.size() / 4;
    if (g->constRegIndex > LITERAL_BASE)
        return false;
    // Left unchecked, the pool would overwrite the first bones.
    if (g->format.skinned && g->constRegIndex > BONE_REGISTER)
        return false;
    std::vector<uint32_t>& t = *g->tokens;
    for (uint32_t& token : t) {
        if ((token & 0x80000000) && ((token >> 28) & 7) == REG_CONST && !(token & 0x1800) &&
            RegNumber(token) >= LITERAL_BASE) {
            uint32_t index = RegNumber(token) - LITERAL_BASE;
            token = Src(Reg(REG_CONST, base + (index >> 2)), (index & 3) * 0x55);
        }
    }
    std::vector<uint32_t> defs;
    for (uint32_t k = 0; k < pool.size() / 4; ++k) {
        defs.push_back(OP_DEF);
        defs.push_back(Dst(Reg(REG_CONST, base + k), MALL));
        for (uint32_t j = 0; j < 4; ++j) {
            uint32_t bits;
            memcpy(&bits, &pool[4 * k + j], 4);
            defs.push_back(bits);
        }
    }
    t.insert(t.begin() + 1, defs.begin(), defs.end());
    return true;
}

}  // namespace

VsGenFormat VsGenFormatFromD3dFvf(uint32_t fvf) {
    VsGenFormat f;
    f.skinned = (fvf & 0x400E) == 0x6;
    f.normal = fvf & 0x40010;
    f.tangent = fvf & 0x50000;
    f.bitangent = fvf & 0x60000;
    f.packedFrame = fvf & 0x40000;
    f.color = fvf & 0x40;
    f.texCoordSets = (fvf >> 8) & 0xF;
    return f;
}

VsGenFormat VsGenFormatFromGrFvf(uint32_t fvf) {
    VsGenFormat f;
    f.skinned = (fvf & 0x3) == 0x3;
    f.normal = fvf & 0x44;
    f.tangent = fvf & 0x50;
    f.bitangent = fvf & 0x60;
    f.packedFrame = fvf & 0x40;
    f.color = fvf & 0x8;
    f.texCoordSets = fvf & GR_FVF_TEXCOORD_MASK ? GR_FVF_TEXCOORD_COUNT(fvf) : 0;
    return f;
}

bool GenerateFixedVertexShader(std::vector<uint32_t>* tokens, std::vector<uint32_t>* bindings,
                               uint32_t state, const VsGenFormat& format, uint32_t texGenCount,
                               const uint32_t* texGen, uint32_t boneCount) {
    tokens->clear();
    size_t bindingStart = bindings->size();
    // Haze mode 3 has no program, nor more texture sets or descriptors than the shader has
    // inputs and outputs, nor a palette whose register count does not fit its binding word.
    if (format.texCoordSets > 8 || ((state >> 6) & 3) == 3 || texGenCount > 8 ||
        (format.skinned && boneCount > 0xFFFF / 3))
        return false;
    VsGenContext ctx;
    VsGenContext* g = &ctx;
    g->tokens = tokens;
    g->bindings = bindings;
    g->state = state;
    g->format = format;
    g->boneCount = boneCount;
    g->failed = false;
    for (uint32_t& r : g->regCache)
        r = NONE;
    g->constRegIndex = 0;
    g->tempRegisters = 0;
    memset(&g->temp, 0xFF, sizeof(g->temp));
    g->temp.normal = Reg(REG_INPUT, 2);
    g->temp.tangent = Reg(REG_INPUT, 3);
    g->temp.binormal = Reg(REG_INPUT, 4);

    tokens->reserve(tokens->size() + 512);
    tokens->push_back(0xFFFE0101);
    EmitDcl(g, USAGE_POSITION, 0, 0);
    if (format.skinned)
        EmitDcl(g, USAGE_BLENDINDICES, 0, 1);
    if (format.normal)
        EmitDcl(g, USAGE_NORMAL, 0, 2);
    if (format.tangent)
        EmitDcl(g, USAGE_TANGENT, 0, 3);
    if (format.bitangent)
        EmitDcl(g, USAGE_BINORMAL, 0, 4);
    if (format.color)
        EmitDcl(g, USAGE_COLOR, 0, 5);
    for (uint32_t i = 0; i < format.texCoordSets; ++i)
        EmitDcl(g, USAGE_TEXCOORD, i, 7 + i);

    if (format.skinned) {
        uint32_t scale = Literal(g, 768.0f);
        uint32_t s = TempAlloc(g);
        Emit(g, OP_MUL, Dst(s, MX), Src(Reg(REG_INPUT, 1), SWZ_Z), Src(scale));
        Emit(g, OP_MOV, Dst(Reg(REG_ADDR, 0), MX), Src(s, SWZ_X));
        TempFree(g, s);
    }
    if (format.packedFrame) {
        uint32_t two = Literal(g, 2.0f), minusOne = Literal(g, -1.0f);
        uint32_t* frame[3] = {&g->temp.normal, &g->temp.tangent, &g->temp.binormal};
        for (uint32_t k = 0; k < 3; ++k) {
            uint32_t r = TempAlloc(g);
            Emit(g, OP_MAD, Dst(r, MXYZ), Src(Reg(REG_INPUT, 2 + k)), Src(two), Src(minusOne));
            *frame[k] = r;
        }
    }

    bool keepPos = false;
    for (uint32_t i = 0; i < texGenCount; ++i)
        keepPos |= texGen[i] == 13;
    uint32_t oPos = Reg(REG_RASTOUT, 0);
    uint32_t from, m;
    if (format.skinned) {
        from = WorldPos(g);
        m = Const(g, ID_VIEW_PROJ, 4);
    } else {
        from = Reg(REG_INPUT, 0);
        m = Const(g, ID_WORLD_VIEW_PROJ, 4);
    }
    uint32_t p = keepPos ? TempAlloc(g) : oPos;
    Emit(g, OP_M4X4, Dst(p, MALL), Src(from), Src(m));
    if (keepPos) {
        Emit(g, OP_MOV, Dst(oPos, MALL), Src(p));
        g->temp.oPos = p;
    }

    EmitLighting(g);
    uint32_t t = 0, c = 0;
    for (uint32_t i = 0; i < texGenCount && !g->failed; ++i)
        EmitTexCoord(g, i, texGen[i], &t, &c);
    EmitHaze(g);
    tokens->push_back(0x0000FFFF);

    if (g->failed || !ResolveLiterals(g)) {
        tokens->clear();
        bindings->resize(bindingStart);
        return false;
    }
    return true;
}

bool VsGenReduceState(uint32_t* state) {
    if (*state & 0x38)
        *state -= 0x8;
    else if (*state & 0x7)
        *state -= 0x1;
    else if ((*state >> 6 & 3) != 2)
        *state = (*state & ~0x7Fu) | 0x80;
    else
        return false;
    return true;
}
