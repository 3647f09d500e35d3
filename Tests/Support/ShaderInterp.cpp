#include "Tests/Support/ShaderInterp.h"

#include <math.h>
#include <string.h>

namespace {

enum : uint32_t {
    REG_TEMP = 0, REG_INPUT = 1, REG_CONST = 2, REG_ADDR = 3, REG_RASTOUT = 4, REG_ATTROUT = 5,
    REG_TEXCRDOUT = 6,
};

struct Vec {
    float v[4];
};

struct Machine {
    const uint32_t* t;
    size_t count;
    size_t pos;
    uint32_t version;
    ShaderVertex* x;
    float r[32][4];
    int a0[4];
    std::string error;

    bool Fail(const std::string& what) {
        if (error.empty())
            error = what + " at token " + std::to_string(pos);
        return false;
    }
    bool Next(uint32_t* token) {
        *token = 0;
        if (pos >= count)
            return Fail("stream ends inside an instruction");
        *token = t[pos++];
        return true;
    }
    bool Model2() const { return ((version >> 8) & 0xFF) >= 2; }
};

uint32_t RegType(uint32_t token) {
    return ((token >> 28) & 7) | ((token >> 8) & 0x18);
}

// The register a token names, with relative addressing applied; null when out of range.
float* Register(Machine* m, uint32_t token, uint32_t addressToken, bool write) {
    uint32_t type = RegType(token), n = token & 0x7FF;
    ShaderVertex* x = m->x;
    switch (type) {
    case REG_TEMP:
        if (n >= 32)
            return nullptr;
        if (write)
            x->tempsUsed |= 1u << n;
        else if (!(x->tempsUsed & (1u << n)))
            {
            m->Fail("temporary read before it is written");
            return nullptr;
        }
        return m->r[n];
    case REG_INPUT:
        if (n >= 16 || write)
            return nullptr;
        x->inputsRead |= 1u << n;
        return x->v[n];
    case REG_CONST: {
        int64_t index = n;
        if (token & 0x2000) {
            uint32_t component = m->Model2() ? (addressToken >> 16) & 3 : 0;
            index += m->a0[component];
        }
        if (index < 0 || index >= (int64_t)ShaderVertex::CONSTANTS)
{
            m->Fail("constant register out of range");
            return nullptr;
        }
        return x->c[index];
    }
    default: return nullptr;
    }
}

bool ReadSource(Machine* m, Vec* out) {
    uint32_t token, address = 0;
    if (!m->Next(&token))
        return false;
    if ((token & 0x2000) && m->Model2() && !m->Next(&address))
        return false;
    const float* reg = Register(m, token, address, false);
    if (!reg)
        return m->Fail("unreadable source register");
    uint32_t swizzle = (token >> 16) & 0xFF, modifier = (token >> 24) & 0xF;
    for (int k = 0; k < 4; ++k) {
        float f = reg[(swizzle >> (2 * k)) & 3];
        if (modifier == 11 || modifier == 12)
            f = fabsf(f);
        if (modifier == 1 || modifier == 12)
            f = -f;
        out->v[k] = f;
    }
    if (modifier != 0 && modifier != 1 && modifier != 11 && modifier != 12)
        return m->Fail("source modifier a vertex shader does not have");
    return true;
}

// Relative addressing of the matrix rows: the rows follow the first source's register.
bool ReadMatrixRow(Machine* m, uint32_t token, uint32_t address, uint32_t row, Vec* out) {
    const float* reg = Register(m, (token & ~0x7FFu) | ((token & 0x7FF) + row), address, false);
    if (!reg)
        return m->Fail("unreadable matrix row");
    uint32_t swizzle = (token >> 16) & 0xFF, modifier = (token >> 24) & 0xF;
    for (int k = 0; k < 4; ++k)
        out->v[k] = (modifier == 1 ? -1 : 1) * reg[(swizzle >> (2 * k)) & 3];
    return true;
}

bool WriteDest(Machine* m, uint32_t dst, const Vec& value, bool toAddressRounds) {
    uint32_t type = RegType(dst), n = dst & 0x7FF, mask = (dst >> 16) & 0xF;
    bool saturate = (dst >> 20) & 1;
    Vec v = value;
    if (saturate)
        for (float& f : v.v)
            f = f < 0 ? 0 : f > 1 ? 1 : f;
    ShaderOutput* out = nullptr;
    ShaderVertex* x = m->x;
    switch (type) {
    case REG_ADDR:
        if (n != 0)
            return m->Fail("address register out of range");
        for (int k = 0; k < 4; ++k)
            if (mask & (1u << k))
                m->a0[k] = (int)(toAddressRounds ? floorf(v.v[k] + 0.5f) : floorf(v.v[k]));
        return true;
    case REG_RASTOUT:
        out = n == 0 ? &x->oPos : n == 1 ? &x->oFog : n == 2 ? &x->oPts : nullptr;
        break;
    case REG_ATTROUT: out = n < 2 ? &x->oD[n] : nullptr; break;
    case REG_TEXCRDOUT: out = n < 8 ? &x->oT[n] : nullptr; break;
    default: {
        float* reg = Register(m, dst, 0, true);
        if (!reg || type != REG_TEMP)
            return m->Fail("unwritable destination register");
        for (int k = 0; k < 4; ++k)
            if (mask & (1u << k))
                reg[k] = v.v[k];
        return true;
    }
    }
    if (!out)
        return m->Fail("output register out of range");
    for (int k = 0; k < 4; ++k)
        if (mask & (1u << k))
            out->v[k] = v.v[k];
    out->mask |= mask;
    return true;
}

Vec Splat(float f) {
    return Vec{{f, f, f, f}};
}

float Dot(const Vec& a, const Vec& b, int n) {
    float s = 0;
    for (int k = 0; k < n; ++k)
        s += a.v[k] * b.v[k];
    return s;
}

bool Step(Machine* m) {
    uint32_t instr;
    if (!m->Next(&instr))
        return false;
    uint32_t op = instr & 0xFFFF;
    ShaderVertex* x = m->x;
    if (op == 0xFFFE) {
        uint32_t length = (instr >> 16) & 0x7FFF;
        if (m->count - m->pos < length)
            return m->Fail("comment beyond the stream");
        m->pos += length;
        return true;
    }
    if (op == 31) {
        uint32_t usage, dst;
        if (!m->Next(&usage) || !m->Next(&dst))
            return false;
        if (RegType(dst) == REG_INPUT && (dst & 0x7FF) < 16)
            x->inputsDeclared |= 1u << (dst & 0x7FF);
        return true;
    }
    if (op == 81) {
        uint32_t dst;
        if (!m->Next(&dst))
            return false;
        uint32_t n = dst & 0x7FF;
        if (RegType(dst) != REG_CONST || n >= ShaderVertex::CONSTANTS)
            return m->Fail("def of a register that is no constant");
        for (int k = 0; k < 4; ++k) {
            uint32_t bits;
            if (!m->Next(&bits))
                return false;
            memcpy(&x->c[n][k], &bits, 4);
        }
        return true;
    }
    if (op == 0)
        return true;
    ++x->instructions;
    uint32_t dst;
    if (!m->Next(&dst))
        return false;
    // The matrix macros read their rows straight from the constant registers.
    if (op >= 20 && op <= 24) {
        static const int ROWS[] = {4, 3, 4, 3, 2}, COLUMNS[] = {4, 4, 3, 3, 3};
        Vec a, row, result = Splat(0);
        if (!ReadSource(m, &a))
            return false;
        uint32_t matrix, address = 0;
        if (!m->Next(&matrix) || ((matrix & 0x2000) && m->Model2() && !m->Next(&address)))
            return false;
        for (int k = 0; k < ROWS[op - 20]; ++k) {
            if (!ReadMatrixRow(m, matrix, address, k, &row))
                return false;
            result.v[k] = Dot(a, row, COLUMNS[op - 20]);
        }
        uint32_t rowMask = (1u << ROWS[op - 20]) - 1;
        return WriteDest(m, (dst & ~(0xFu << 16)) | (((dst >> 16) & rowMask) << 16), result, false);
    }
    static const int SOURCES[] = {0, 1, 2, 2, 3, 2, 1, 1, 2, 2, 2, 2, 2, 2, 1, 1, 1, 2, 3, 1};
    int sources;
    if (op < 20)
        sources = SOURCES[op];
    else if (op == 35 || op == 36 || op == 46 || op == 78 || op == 79)
        sources = 1;
    else if (op == 32 || op == 33)
        sources = 2;
    else
        return m->Fail("instruction the interpreter does not run: " + std::to_string(op));
    Vec s[3], d = Splat(0);
    for (int k = 0; k < sources; ++k)
        if (!ReadSource(m, &s[k]))
            return false;
    float w = s[0].v[3];  // the scalar operand: the source's last component
    switch (op) {
    case 1:
    case 46: d = s[0]; break;
    case 2: for (int k = 0; k < 4; ++k) d.v[k] = s[0].v[k] + s[1].v[k]; break;
    case 3: for (int k = 0; k < 4; ++k) d.v[k] = s[0].v[k] - s[1].v[k]; break;
    case 4: for (int k = 0; k < 4; ++k) d.v[k] = s[0].v[k] * s[1].v[k] + s[2].v[k]; break;
    case 5: for (int k = 0; k < 4; ++k) d.v[k] = s[0].v[k] * s[1].v[k]; break;
    case 6: d = Splat(w == 1.0f ? 1.0f : 1.0f / w); break;
    case 7: d = Splat(fabsf(w) == 1.0f ? 1.0f : 1.0f / sqrtf(fabsf(w))); break;
    case 8: d = Splat(Dot(s[0], s[1], 3)); break;
    case 9: d = Splat(Dot(s[0], s[1], 4)); break;
    case 10: for (int k = 0; k < 4; ++k) d.v[k] = s[0].v[k] < s[1].v[k] ? s[0].v[k] : s[1].v[k]; break;
    case 11: for (int k = 0; k < 4; ++k) d.v[k] = s[0].v[k] >= s[1].v[k] ? s[0].v[k] : s[1].v[k]; break;
    case 12: for (int k = 0; k < 4; ++k) d.v[k] = s[0].v[k] < s[1].v[k] ? 1.0f : 0.0f; break;
    case 13: for (int k = 0; k < 4; ++k) d.v[k] = s[0].v[k] >= s[1].v[k] ? 1.0f : 0.0f; break;
    case 14:
    case 78: d = Splat(exp2f(w)); break;
    case 15:
    case 79: d = Splat(w == 0 ? -INFINITY : log2f(fabsf(w))); break;
    case 16: {
        float nl = s[0].v[0], nh = s[0].v[1], p = s[0].v[3];
        p = p < -128.0f ? -128.0f : p > 128.0f ? 128.0f : p;
        d = Vec{{1.0f, nl > 0 ? nl : 0.0f, nl > 0 && nh > 0 ? powf(nh, p) : 0.0f, 1.0f}};
        break;
    }
    case 17: d = Vec{{1.0f, s[0].v[1] * s[1].v[1], s[0].v[2], s[1].v[3]}}; break;
    case 18: for (int k = 0; k < 4; ++k) d.v[k] = s[2].v[k] + s[0].v[k] * (s[1].v[k] - s[2].v[k]); break;
    case 19: for (int k = 0; k < 4; ++k) d.v[k] = s[0].v[k] - floorf(s[0].v[k]); break;
    case 32: d = Splat(powf(fabsf(w), s[1].v[3])); break;
    case 33:
        d = Vec{{s[0].v[1] * s[1].v[2] - s[0].v[2] * s[1].v[1],
                 s[0].v[2] * s[1].v[0] - s[0].v[0] * s[1].v[2],
                 s[0].v[0] * s[1].v[1] - s[0].v[1] * s[1].v[0], 0.0f}};
        break;
    case 35: for (int k = 0; k < 4; ++k) d.v[k] = fabsf(s[0].v[k]); break;
    case 36: {
        float len = sqrtf(Dot(s[0], s[0], 3));
        for (int k = 0; k < 4; ++k) d.v[k] = s[0].v[k] / len;
        break;
    }
    }
    // mov to a0 floors in shader model 1.1; mova rounds to nearest.
    return WriteDest(m, dst, d, op == 46);
}

}  // namespace

void ShaderVertexClear(ShaderVertex* vertex) {
    memset(vertex, 0, sizeof(*vertex));
}

bool ShaderInterpRun(const uint32_t* tokens, size_t count, ShaderVertex* vertex, std::string* error) {
    vertex->oPos = vertex->oFog = vertex->oPts = ShaderOutput{};
    for (ShaderOutput& o : vertex->oD)
        o = ShaderOutput{};
    for (ShaderOutput& o : vertex->oT)
        o = ShaderOutput{};
    vertex->inputsDeclared = vertex->inputsRead = vertex->tempsUsed = vertex->instructions = 0;
    Machine m{tokens, count, 1, count ? tokens[0] : 0, vertex, {}, {}, {}};
    if (!count || (tokens[0] >> 16) != 0xFFFE) {
        *error = "not a vertex shader";
        return false;
    }
    while (m.pos < count && tokens[m.pos] != 0x0000FFFF) {
        if (!Step(&m)) {
            *error = m.error.empty() ? "unrunnable instruction" : m.error;
            return false;
        }
    }
    if (m.pos >= count) {
        *error = "no end token";
        return false;
    }
    return true;
}
