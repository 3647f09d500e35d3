#include "Engine/Gr/GrStage.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Math.h"

namespace {

constexpr uint32_t NO_OP = GR_TEXOPS;

struct RunBits {
    uint32_t texture;              // textured layers not yet emitted
    uint32_t identity;             // textureless layers not yet emitted
    uint32_t argument;             // textured layers whose argument is still to be applied
    uint32_t nonCommutativeColor;  // the one layer whose argument must come first
};

struct FoldState {
    uint32_t layerCount;
    const uint32_t* ops;
    const uint32_t* flags;
    uint32_t pass;  // requested
    uint32_t* stageCount;
    GrStageRecord* records;
    bool strict;
    bool failed;

    uint32_t currentPass;
    uint32_t currentStage;
    bool carriedMark;
    uint32_t runStart;
    uint32_t runEnd;  // one past the run's last layer
    uint32_t passOp;
    uint32_t loadReversedOp;
    bool wireframe;
    bool runEndsAtWireframe;
    RunBits bits;
};

// A condition the folding relies on: the caller's mistake with strict, else the request fails.
bool Check(FoldState* state, bool ok, const char* expression, int line) {
    if (ok)
        return true;
    if (state->strict)
        AssertFail(expression, ASSERT_FILE, line);
    state->failed = true;
    return false;
}
#define STAGE_CHECK(state, expr) Check((state), (expr), #expr, __LINE__)

bool IsShareable(uint32_t op) {
    return op == GR_TEXOP_ADD || op == GR_TEXOP_ADD_WEIGHTED || op == GR_TEXOP_SCREEN || op == GR_TEXOP_MODULATE;
}

bool IsBaseless(uint32_t op) {
    return op == GR_TEXOP_ADD || op == GR_TEXOP_MODULATE;
}

unsigned LowBitIndex(uint32_t mask) {
    return (unsigned)__builtin_ctz(mask);
}

uint32_t Capacity(const FoldState* s) {
    return s->stageCount[s->currentPass];
}

// Only the end record still fits in the current pass.
bool OnlyEndFits(const FoldState* s) {
    return s->currentStage + 1 >= Capacity(s);
}

void Emit(FoldState* s, uint32_t colorOp, uint32_t alphaOp, uint32_t flags, int32_t texLayer) {
    if (s->currentPass == s->pass) {
        // A stage must leave room for the end record of its pass.
        if (!STAGE_CHECK(s, s->currentStage + 1 < Capacity(s)))
            return;
        uint32_t marks = (s->wireframe ? (uint32_t)GR_TEXFLAG_WIREFRAME : 0u) | (s->carriedMark ? (uint32_t)GR_TEXFLAG_CARRY_MARK : 0u);
        s->records[s->currentStage] = {0, colorOp, alphaOp, flags | marks, texLayer, GR_STAGE_NO_UV_SET, -1, -1, -1};
    }
    s->currentStage++;
    if (flags & GR_TEXFLAG_CARRY_MARK)
        s->carriedMark = true;
    if (flags & GR_TEXFLAG_WIREFRAME)
        s->wireframe = true;
}

void StageCollectRun(FoldState* s) {
    uint32_t start = s->runStart;
    bool loadingFirst = CheckLoadOp(s->ops[start]);
    uint32_t reference = loadingFirst ? start + 1 : start;
    bool hasReference = reference < s->layerCount;
    uint32_t referenceOp = hasReference ? s->ops[reference] : NO_OP;
    s->bits = {};
    uint32_t layer = start;
    for (; layer < s->layerCount && layer - start < GR_STAGE_MAX_RUN; ++layer) {
        uint32_t i = layer - start;
        uint32_t flags = s->flags[layer];
        uint32_t op = s->ops[layer];
        if (i > 0 && (flags & GR_TEXFLAG_WIREFRAME)) {
            s->runEndsAtWireframe = true;
            break;
        }
        uint32_t argOp = GrTexFlagsArgOp(flags);
        bool nonCommutative = argOp != NO_OP && !(hasReference && argOp == referenceOp && IsShareable(argOp));
        if (nonCommutative && (s->bits.nonCommutativeColor || (i > 0 && GrTexOpReverse(op) == NO_OP)))
            break;
        if (hasReference && layer > reference &&
            (op != referenceOp || !IsShareable(op) || (!loadingFirst && !IsBaseless(op))))
            break;
        uint32_t bit = 1u << i;
        if (flags & GR_TEXFLAG_TEXTURE_IDENTITY) {
            if (!Check(s, argOp != NO_OP, "colorOp != GR_TEXOPS", __LINE__))
                return;
            s->bits.identity |= bit;
        } else {
            s->bits.texture |= bit;
            if (argOp != NO_OP)
                s->bits.argument |= bit;
            if (nonCommutative)
                s->bits.nonCommutativeColor |= bit;
        }
    }
    s->runEnd = layer;
}

void StageLoadArgLayer(FoldState* s) {
    RunBits* bits = &s->bits;
    if (s->currentStage != 0 || !(bits->texture & bits->argument))
        return;
    uint32_t chosen;
    if (bits->nonCommutativeColor) {
        if (!STAGE_CHECK(s, bits->nonCommutativeColor == MathLowBitValue(bits->nonCommutativeColor)) ||
            !STAGE_CHECK(s, bits->nonCommutativeColor & bits->texture))
            return;
        chosen = bits->nonCommutativeColor;
    } else {
        chosen = MathLowBitValue(bits->texture & bits->argument);
    }
    uint32_t layer = s->runStart + LowBitIndex(chosen);
    if (layer != s->runStart && CheckLoadOp(s->ops[s->runStart])) {
        uint32_t reversed = GrTexOpReverse(s->ops[layer]);
        if (!Check(s, reversed != NO_OP, "loadReversedOp != GR_TEXOPS", __LINE__))
            return;
        if (reversed > 15 && Capacity(s) < 2)
            return;
        s->loadReversedOp = reversed;
    }
    uint32_t flags = s->flags[layer];
    uint32_t argOp = GrTexFlagsArgOp(flags);
    bool alpha = (s->loadReversedOp != NO_OP && StageNeedsAlpha(s->loadReversedOp)) || StageNeedsAlpha(s->passOp);
    Emit(s, argOp, alpha ? argOp : GR_TEXOP_FIRST_EFFECT, flags, (int32_t)layer);
    bits->texture &= ~chosen;
    bits->argument &= ~chosen;
    bits->nonCommutativeColor &= ~chosen;
}

// Applies one pending argument as a stage without texture; true when it emitted one.
bool StageApplyArg(FoldState* s) {
    RunBits* bits = &s->bits;
    uint32_t pending = bits->argument & ~bits->nonCommutativeColor;
    if (OnlyEndFits(s) || (bits->texture & ~bits->nonCommutativeColor) || !pending ||
        (s->loadReversedOp != NO_OP && s->currentStage == 1))
        return false;
    uint32_t chosen = MathLowBitValue(pending);
    uint32_t layer = s->runStart + LowBitIndex(chosen);
    uint32_t flags = s->flags[layer];
    uint32_t argOp = GrTexFlagsArgOp(flags);
    if (s->currentStage == 0) {
        s->passOp = argOp;
        uint32_t alphaOp = StageNeedsAlpha(argOp) ? GR_TEXOP_LOAD : GR_TEXOP_FIRST_EFFECT;
        Emit(s, GR_TEXOP_LOAD, alphaOp, flags, -1);
    } else {
        Emit(s, argOp, GR_TEXOP_FIRST_EFFECT, flags, -1);
    }
    bits->identity &= ~chosen;
    bits->argument &= ~chosen;
    bits->nonCommutativeColor &= ~chosen;
    return true;
}

// Emits the lowest pending layer outside the non-commutative one; true when it did.
bool StageEmitLayer(FoldState* s) {
    RunBits* bits = &s->bits;
    uint32_t pending = (bits->texture | bits->identity) & ~bits->nonCommutativeColor;
    if (OnlyEndFits(s) || !pending)
        return false;
    uint32_t chosen = MathLowBitValue(pending);
    uint32_t layer = s->runStart + LowBitIndex(chosen);
    uint32_t flags = s->flags[layer];
    bool textured = (bits->texture & chosen) != 0;
    uint32_t colorOp, alphaOp;
    if (s->currentStage == 0) {
        colorOp = GR_TEXOP_LOAD;
        alphaOp = StageNeedsAlpha(s->passOp) ? GR_TEXOP_LOAD : GR_TEXOP_FIRST_EFFECT;
    } else {
        uint32_t op = s->ops[layer];
        if (!Check(s, CheckLoadOp(op) || s->currentStage != 1 || s->loadReversedOp == GR_TEXOP_LOAD ||
                          s->loadReversedOp == NO_OP,
                   "CheckLoadOp(colorOp) || state->currentStage != 1 || state->loadReversedOp == GR_TEXOP_LOAD",
                   __LINE__))
            return false;
        colorOp = (op == GR_TEXOP_LOAD && s->loadReversedOp != NO_OP) ? s->loadReversedOp : op;
        alphaOp = GR_TEXOP_FIRST_EFFECT;
    }
    Emit(s, colorOp, alphaOp, flags, textured ? (int32_t)layer : -1);
    if (textured)
        bits->texture &= ~chosen;
    else
        bits->identity &= ~chosen;
    return true;
}

bool PassEnds(const FoldState* s, uint32_t remaining) {
    const RunBits& bits = s->bits;
    bool loadOrTest = s->passOp == GR_TEXOP_LOAD || s->passOp == GR_TEXOP_ALPHA_TEST ||
                      s->passOp == GR_TEXOP_ALPHA_TEST_INVERSE;
    bool test = s->passOp == GR_TEXOP_ALPHA_TEST || s->passOp == GR_TEXOP_ALPHA_TEST_INVERSE;
    if (OnlyEndFits(s))
        return true;
    if (bits.nonCommutativeColor && !(remaining & ~bits.nonCommutativeColor))
        return true;
    if (s->passOp != GR_TEXOP_LOAD && ((!test && !IsBaseless(s->passOp)) || (!loadOrTest && !remaining)))
        return true;
    if (s->runEnd >= s->layerCount && !remaining)
        return true;
    if (s->runEndsAtWireframe && !remaining)
        return true;
    return s->wireframe;
}

}  // namespace

uint32_t GrTexOpReverse(uint32_t op) {
    static const uint8_t s_reverse[16] = {0, 18, 17, 3, 20, 19, 6, 22, 21, 10, 9, 12, 11, 13, 14, NO_OP};
    return op < 16 ? s_reverse[op] : NO_OP;
}

uint32_t GrTexFlagsArgOp(uint32_t flags) {
    if (flags & GR_TEXFLAG_ADD_ARG)
        return GR_TEXOP_ADD;
    if (flags & GR_TEXFLAG_DXTL)
        return GR_TEXOP_BLEND;
    if (flags & GR_TEXFLAG_MODULATE_ARG)
        return GR_TEXOP_MODULATE;
    if (flags & GR_TEXFLAG_MODULATE_2X_ARG)
        return GR_TEXOP_MODULATE_2X;
    return NO_OP;
}

bool StageNeedsAlpha(uint32_t op) {
    return op > 15 || GrTexOpReverse(op) > 15 || op == GR_TEXOP_BLEND_PREMULTIPLIED ||
           op == GR_TEXOP_ADD_INVERSE_WEIGHTED;
}

bool CheckLoadOp(uint32_t op) {
    return op == GR_TEXOP_LOAD || op == GR_TEXOP_ALPHA_TEST || op == GR_TEXOP_ALPHA_TEST_INVERSE;
}

bool IGrStageGetPass(uint32_t layerCount, const uint32_t* ops, const uint32_t* flags, uint32_t pass,
                     uint32_t* stageCount, GrStageRecord* records, uint32_t* last, bool strict) {
    FoldState s = {};
    s.layerCount = layerCount;
    s.ops = ops;
    s.flags = flags;
    s.pass = pass;
    s.stageCount = stageCount;
    s.records = records;
    s.strict = strict;
    s.loadReversedOp = NO_OP;
    *last = 0;
    if (!STAGE_CHECK(&s, layerCount != 0))
        return false;
    s.runStart = 0;
    for (;;) {
        StageCollectRun(&s);
        if (s.failed)
            return false;
        if (s.currentStage == 0)
            s.passOp = s.ops[s.runStart];
        s.loadReversedOp = NO_OP;
        while (s.bits.texture | s.bits.identity | s.bits.argument | s.bits.nonCommutativeColor) {
            uint32_t before = s.currentStage;
            StageLoadArgLayer(&s);
            StageEmitLayer(&s);
            StageApplyArg(&s);
            if (s.failed)
                return false;
            uint32_t remaining = s.bits.argument | s.bits.texture;
            if (!PassEnds(&s, remaining)) {
                // Every step that neither emits nor ends the pass would repeat for ever.
                if (!STAGE_CHECK(&s, s.currentStage != before))
                    return false;
                continue;
            }
            // A pass without a stage would leave the same layers for the next one.
            if (!STAGE_CHECK(&s, s.currentStage != 0))
                return false;
            if (s.currentPass == s.pass) {
                if (!STAGE_CHECK(&s, s.currentStage < Capacity(&s)))
                    return false;
                uint32_t marks = (s.wireframe ? (uint32_t)GR_TEXFLAG_WIREFRAME : 0u) | (s.carriedMark ? (uint32_t)GR_TEXFLAG_CARRY_MARK : 0u);
                s.records[s.currentStage] = {0, s.passOp, NO_OP, marks, -1, GR_STAGE_NO_UV_SET, -1, -1, -1};
            }
            s.currentStage++;
            s.bits.identity &= ~1u;
            if (!Check(&s, s.currentPass == s.pass || s.currentStage == stageCount[s.currentPass],
                       "(state.currentPass == state.pass) || (state.currentStage == stageCount[state.currentPass])",
                       __LINE__) ||
                !Check(&s, s.currentStage <= stageCount[s.currentPass],
                       "state.currentStage <= stageCount[state.currentPass]", __LINE__))
                return false;
            if (s.currentPass == s.pass)
                stageCount[s.pass] = s.currentStage;
            s.currentStage = 0;
            s.loadReversedOp = NO_OP;
            s.wireframe = false;
            s.runEndsAtWireframe = false;
            s.passOp = s.ops[s.runEnd - 1];
            if (!remaining && s.runEnd >= layerCount)
                *last = 1;
            if (s.currentPass == s.pass || *last)
                return s.currentPass == s.pass;
            s.currentPass++;
        }
        s.runStart = s.runEnd;
        if (s.runStart >= layerCount) {
            // Layers left only textureless ones; the material ends with the pass that came
            // before them.
            return STAGE_CHECK(&s, s.currentStage == 0 && s.currentPass > s.pass);
        }
    }
}

void IGrStageCompleteInputs(GrStageRecord* records, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        GrStageRecord& r = records[i];
        r.argMask = 0;
        r.pixelProgram = -1;
        r.vertexProgram = -1;
        if (i + 1 == count)
            break;
        uint32_t f = r.texFlags;
        if (r.texLayer < 0) {
            if (f & GR_TEXFLAG_ARG_COLOR_DIFFUSE)
                r.argMask |= GR_STAGE_ARG_DIFFUSE;
            else if (f & GR_TEXFLAG_ARG_COLOR_CONSTANT)
                r.argMask |= GR_STAGE_ARG_CONSTANT;
            else
                r.colorOp = GR_TEXOP_FIRST_EFFECT;
            if (r.alphaOp != GR_TEXOP_FIRST_EFFECT) {
                if (f & GR_TEXFLAG_ARG_ALPHA_DIFFUSE)
                    r.argMask |= GR_STAGE_ARG_DIFFUSE_ALPHA;
                else if (f & GR_TEXFLAG_ARG_ALPHA_CONSTANT)
                    r.argMask |= GR_STAGE_ARG_CONSTANT_ALPHA;
                else
                    r.alphaOp = GR_TEXOP_FIRST_EFFECT;
            }
            continue;
        }
        r.argMask |= GR_STAGE_ARG_TEXTURE;
        if (i == 0) {
            if (f & GR_TEXFLAG_ARG_COLOR_DIFFUSE)
                r.argMask |= GR_STAGE_ARG2_DIFFUSE;
            else if (f & (GR_TEXFLAG_ARG_COLOR_CONSTANT | GR_TEXFLAG_DXTL))
                r.argMask |= GR_STAGE_ARG2_CONSTANT;
            else
                r.colorOp = GR_TEXOP_LOAD;
        }
        if (r.alphaOp != GR_TEXOP_FIRST_EFFECT) {
            r.argMask |= GR_STAGE_ARG_TEXTURE_ALPHA;
            if (i == 0) {
                if (f & GR_TEXFLAG_ARG_ALPHA_DIFFUSE)
                    r.argMask |= GR_STAGE_ARG2_DIFFUSE_ALPHA;
                else if (f & GR_TEXFLAG_ARG_ALPHA_CONSTANT)
                    r.argMask |= GR_STAGE_ARG2_CONSTANT_ALPHA;
                else
                    r.alphaOp = GR_TEXOP_LOAD;
            }
        }
    }
}

void IGrStageSetCoords(GrStageRecord* record, int32_t uvSet, int32_t transform) {
    record->texArray = uvSet;
    record->texTransform = transform;
    if (uvSet < 0)
        record->texFlags |= DDI_TEXFLAG_PROCEDURAL_3D;
    else
        record->texFlags &= ~GR_TEXFLAG_PROCEDURAL;
}
