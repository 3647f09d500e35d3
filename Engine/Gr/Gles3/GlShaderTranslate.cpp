#include "Engine/Gr/Gles3/GlShaderTranslate.h"

#include "Base/Rtl/Log.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/Gles3/GlVertexAttrib.h"

#include <charconv>
#include <map>
#include <math.h>
#include <set>
#include <stdio.h>
#include <string.h>
#include <vector>

const char GL_FRAGMENT_UNIFORM_BLOCK_TEXT[] =
    "layout (std140) uniform GlFragmentRenderState {\n    vec4  textureFactor;\n    vec4  fogColor;\n"
    "    vec4  samplerBiases[2];\n    vec4  bumpEnvMat[8];\n    vec4  discardSettings;\n"
    "} gr_fragmentRenderState;\nuniform highp sampler2DShadow s_fragmentDepth;\n";

const char GL_FRAGMENT_EPILOGUE_TEXT[] =
    "    // Handle alpha testing\n    if (gr_fragmentRenderState.discardSettings.x != 0.0) {\n"
    "       if (fragColor.a < gr_fragmentRenderState.discardSettings.y) {\n            discard;\n"
    "       }\n    }\n    // Handle fragment depth testing\n"
    "    if (gr_fragmentRenderState.discardSettings.z != 0.0) {\n"
    "        vec2 depthUV = gl_FragCoord.xy / vec2(textureSize(s_fragmentDepth, 0));"
    "        float fragmentCompare = texture(s_fragmentDepth, vec3(depthUV, gl_FragCoord.z));\n"
    "        if (fragmentCompare == 0.0) {\n            discard;\n        }\n    }\n"
    "    // Handle fog shading\n    if (gr_fragmentRenderState.fogColor.r >= 0.0) {\n"
    "       fragColor.rgb = mix(gr_fragmentRenderState.fogColor.rgb, fragColor.rgb, clamp(v_fog.x, 0.0, 1.0));\n"
    "    }\n";

void GlShaderWriteFloat(float value, std::string* out, bool fixedOnly) {
    char buf[96];
    if (!isfinite(value)) {
        uint32_t bits;
        memcpy(&bits, &value, 4);
        snprintf(buf, sizeof(buf), "uintBitsToFloat(0x%08xu)", bits);
        *out += buf;
        return;
    }
    // Six decimals when they are exact and short; the shortest exact form otherwise.
    std::to_chars_result r = std::to_chars(buf, buf + sizeof(buf), value, std::chars_format::fixed, 6);
    float back = 0;
    std::from_chars(buf, r.ptr, back);
    if (!fixedOnly && (back != value || fabsf(value) >= 1e9f))
        r = std::to_chars(buf, buf + sizeof(buf), value, std::chars_format::scientific);
    out->append(buf, r.ptr);
}

namespace {

constexpr uint32_t VS_2_0 = 0xFFFE0200;
constexpr uint32_t VS_3_0 = 0xFFFE0300;
constexpr uint32_t PS_1_4 = 0xFFFF0104;
constexpr uint32_t PS_2_0 = 0xFFFF0200;

constexpr unsigned REGISTER_NAMES = 16;  // input and output names a shader can declare
constexpr unsigned MAX_NESTING = 24;
constexpr unsigned MAX_LOOPS = 4;
constexpr unsigned MAX_NAME = 64;

enum : uint32_t {
    REG_TEMP = 0,
    REG_INPUT = 1,
    REG_CONST = 2,
    REG_ADDR = 3,  // texture register in pixel shaders
    REG_RASTOUT = 4,
    REG_ATTROUT = 5,
    REG_TEXCRDOUT = 6,
    REG_CONSTINT = 7,
    REG_COLOROUT = 8,
    REG_DEPTHOUT = 9,
    REG_SAMPLER = 10,
    REG_CONST2 = 11,
    REG_CONST3 = 12,
    REG_CONST4 = 13,
    REG_CONSTBOOL = 14,
    REG_LOOP = 15,
    REG_MISCTYPE = 17,
    REG_LABEL = 18,
    REG_PREDICATE = 19,
};

enum : int { OPERANDS_OWN = -1 };

struct OpRow {
    uint32_t lowestVersion;
    uint32_t opcode;
    const char* mnemonic;
    int operands;
    bool translated;
};

// First row whose opcode matches and whose lowest version is not above the shader's.
constexpr OpRow s_rows[] = {
    {0, 0, "nop", 0, true},          {0, 1, "mov", 2, true},          {0, 2, "add", 3, true},
    {0, 3, "sub", 3, true},          {0, 4, "mad", 4, true},          {0, 5, "mul", 3, true},
    {0, 6, "rcp", 2, true},          {0, 7, "rsq", 2, true},          {0, 8, "dp3", 3, true},
    {0, 9, "dp4", 3, true},          {0, 10, "min", 3, true},         {0, 11, "max", 3, true},
    {0, 12, "slt", 3, true},         {0, 13, "sge", 3, true},         {0, 14, "exp", 2, true},
    {0, 15, "log", 2, true},         {0, 16, "lit", 2, false},        {0, 17, "dst", 3, false},
    {0, 18, "lrp", 4, true},         {0, 19, "frc", 2, true},         {0, 20, "m4x4", 3, true},
    {0, 21, "m4x3", 3, true},        {0, 22, "m3x4", 3, true},        {0, 23, "m3x3", 3, true},
    {0, 24, "m3x2", 3, true},        {0, 31, "dcl", OPERANDS_OWN, true},
    {VS_2_0, 32, "pow", 3, true},    {0, 33, "crs", 3, true},         {0, 34, "sgn", 4, true},
    {VS_2_0, 35, "abs", 2, true},    {0, 36, "nrm", 2, true},         {0, 37, "sincos", OPERANDS_OWN, true},
    {0, 38, "rep", 1, true},         {0, 39, "endrep", 0, true},      {0, 40, "if", 2, true},
    {0, 41, "ifc", 2, true},         {0, 42, "else", 0, true},        {0, 43, "endif", 0, true},
    {VS_2_0, 46, "mova", 2, true},   {0, 47, "defb", OPERANDS_OWN, true},
    {0, 48, "defi", OPERANDS_OWN, true},
    {PS_1_4, 64, "texcrd", 2, true}, {0, 64, "texcoord", 1, true},   {0, 65, "texkill", 1, true},
    {PS_2_0, 66, "texld", 3, true},  {PS_1_4, 66, "texld", 2, true},  {0, 66, "tex", 1, true},
    {0, 67, "texbem", 2, true},      {0, 68, "texbeml", 2, false},    {0, 69, "texreg2ar", 2, false},
    {0, 70, "texreg2gb", 2, false},  {0, 71, "texm3x2pad", 2, false}, {0, 72, "texm3x2tex", 2, false},
    {0, 73, "texm3x3pad", 2, false}, {0, 74, "texm3x3tex", 2, false}, {0, 76, "texm3x3spec", 3, false},
    {0, 77, "texm3x3vspec", 2, false}, {0, 78, "expp", 2, true},     {0, 79, "logp", 2, true},
    {0, 80, "cnd", 4, true},         {0, 81, "def", OPERANDS_OWN, true},
    {0, 88, "cmp", 4, true},         {0, 89, "bem", 3, false},        {0, 90, "dp2add", 4, true},
    {0, 91, "dsx", 2, true},         {0, 92, "dsy", 2, true},         {0, 93, "texldd", 5, false},
    {0, 94, "setp", 3, false},       {VS_3_0, 95, "texldl", 3, true},
    {0, 0xFFFD, "phase", OPERANDS_OWN, true}, {0, 0xFFFE, "comment", OPERANDS_OWN, true},
    {0, 0xFFFF, "end", 0, true},
};

const OpRow* FindRow(uint32_t opcode, uint32_t version) {
    for (const OpRow& row : s_rows)
        if (row.opcode == opcode && row.lowestVersion <= version)
            return &row;
    return nullptr;
}

struct Modifier {
    const char* prefix;
    const char* suffix;
};
constexpr Modifier s_modifiers[14] = {
    {"", ""},       {"-", ""},      {"(", " - 0.5)"}, {"-(", " - 0.5)"}, {"((", " - 0.5) * 2.0)"},
    {"-((", " - 0.5) * 2.0)"},     {"1.0 - ", ""},   {"2.0 * ", ""},    {"-2.0 * ", ""},
    {"", ""},       {"", ""},       {"abs(", ")"},    {"-abs(", ")"},    {"!", ""},
};

constexpr const char* s_usageSuffix[14] = {
    "_position", "_blendweight", "_blendindices", "_normal", "_psize",  "_texcoord", "_tangent",
    "_binormal", "_tessfactor",  "_positiont",    "_color",  "_fog",    "_depth",    "_sample",
};
enum : uint32_t {
    USAGE_POSITION = 0,
    USAGE_BLENDINDICES = 2,
    USAGE_NORMAL = 3,
    USAGE_TEXCOORD = 5,
    USAGE_TANGENT = 6,
    USAGE_BINORMAL = 7,
    USAGE_COLOR = 10,
};

constexpr const char* s_comparisons[7] = {
    nullptr, "greaterThan", "equal", "greaterThanEqual", "lessThan", "notEqual", "lessThanEqual",
};

constexpr const char* s_shiftFactors[16] = {
    nullptr, "2.0", "4.0", "8.0", "16.0", "32.0", nullptr, nullptr,
    nullptr, nullptr, nullptr, "1.0/32.0", "1.0/16.0", "1.0/8.0", "1.0/4.0", "1.0/2.0",
};

constexpr char XYZW[] = "xyzw";

uint32_t RegType(uint32_t token) {
    return ((token >> 28) & 7) | ((token >> 11) & 3) << 3;
}
uint32_t RegNumber(uint32_t token) {
    return token & 0x7FF;
}

std::string Num(const char* base, uint32_t n) {
    return base + std::to_string(n);
}

bool IsIdentifier(const char* name) {
    size_t n = strnlen(name, MAX_NAME + 1);
    if (n == 0 || n > MAX_NAME || (name[0] >= '0' && name[0] <= '9') || !strncmp(name, "gl_", 3))
        return false;
    for (size_t i = 0; i < n; ++i) {
        char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    }
    return true;
}

struct Source {
    std::string text;
    uint32_t token;
};

class Translator {
public:
    explicit Translator(const GlTranslateInput& input) : m_in(input) {}
    bool Run(std::string* text);

private:
    // reading
    bool Read(uint32_t* token);
    bool Fail(const char* what, uint32_t value = 0);

    // text
    std::string Indent(unsigned depth) const { return std::string(4 * depth, ' '); }
    void EmitBlock(const std::string& text, unsigned depth);
    void EmitLine(const std::string& line) { m_body += Indent(m_depth) + line + "\n"; }

    // names
    bool ConstantName(uint32_t reg, std::string* base, uint32_t* offset, uint32_t* count);
    void DeclareUniform(uint32_t index);
    void DeclareVarying(const std::string& name);
    void DeclareSampler2d(uint32_t n);
    bool RegisterName(uint32_t token, bool dest, std::string* name);
    bool SourceText(uint32_t token, unsigned letters, std::string* text);
    bool DestText(uint32_t token, std::string* text);
    bool ReadSource(unsigned letters, Source* s);
    bool Assign(uint32_t dest, const std::string& expr, const std::vector<Source>& sources);

    // instructions
    bool Instruction(uint32_t instr, const OpRow& row);
    bool Declaration();
    bool Define(uint32_t opcode);
    bool Sample(uint32_t instr, const OpRow& row);
    bool Matrix(uint32_t dest, uint32_t opcode);

    const GlTranslateInput& m_in;
    uint32_t m_pos = 0;
    uint32_t m_version = 0;
    bool m_pixel = false;
    unsigned m_depth = 1;
    unsigned m_loops = 0;
    std::vector<char> m_blocks;  // 'i' if, 'r' rep
    uint32_t m_sampled = 0;
    std::string m_inputNames[REGISTER_NAMES];
    std::string m_outputNames[REGISTER_NAMES];
    std::map<uint32_t, uint32_t> m_samplerTypes;
    std::set<std::string> m_varyings;
    std::set<uint32_t> m_uniforms;
    std::map<std::string, std::string> m_variables;
    std::string m_literals, m_locals, m_samplers, m_uniformText, m_inOut, m_body;
};

bool Translator::Fail(const char* what, uint32_t value) {
    LogWrite(2, "Shader translation failed: %s 0x%x at token %u.", what, value, m_pos);
    return false;
}

bool Translator::Read(uint32_t* token) {
    if (m_pos >= m_in.tokenCount)
        return Fail("stream ends before its end token", m_pos);
    *token = m_in.tokens[m_pos++];
    return true;
}

void Translator::EmitBlock(const std::string& text, unsigned depth) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        bool lineBreak = end != std::string::npos;
        if (!lineBreak)
            end = text.size();
        if (end > start)
            m_body += Indent(depth) + text.substr(start, end - start);
        m_body += '\n';
        start = end + 1;
        if (!lineBreak)
            break;
    }
}

bool Translator::ConstantName(uint32_t reg, std::string* base, uint32_t* offset, uint32_t* count) {
    for (uint32_t i = 0; i < m_in.constantCount; ++i) {
        uint32_t first = m_in.registerWords[i] & 0xFFFF, n = m_in.registerWords[i] >> 16;
        if (reg >= first && reg - first < n) {
            *base = m_in.names[i];
            *offset = reg - first;
            *count = n;
            DeclareUniform(i);
            return true;
        }
    }
    return false;
}

void Translator::DeclareUniform(uint32_t index) {
    if (!m_uniforms.insert(index).second)
        return;
    uint32_t count = m_in.registerWords[index] >> 16;
    if (count == 1)
        m_uniformText += "uniform vec4 " + std::string(m_in.names[index]) + ";\n";
    else
        m_uniformText += "uniform vec4 " + std::string(m_in.names[index]) + "[" + std::to_string(count) + "];\n";
}

void Translator::DeclareVarying(const std::string& name) {
    if (name.compare(0, 3, "gl_") == 0 || !m_varyings.insert(name).second)
        return;
    m_inOut += std::string(m_pixel ? "in" : "out") + " vec4 " + name + ";\n";
}

void Translator::DeclareSampler2d(uint32_t n) {
    if (m_samplerTypes.count(n))
        return;
    m_samplerTypes[n] = 2;
    m_samplers += "uniform sampler2D " + Num("s_tex", n) + ";\n";
}

bool Translator::RegisterName(uint32_t token, bool dest, std::string* name) {
    uint32_t type = RegType(token), n = RegNumber(token);
    switch (type) {
    case REG_TEMP:
        *name = m_pixel && m_version < PS_2_0 && n == 0 ? "fragColor" : Num("r", n);
        return true;
    case REG_INPUT:
        if (n >= REGISTER_NAMES)
            return Fail("input register out of range", n);
        if (dest)
            return Fail("input register written", n);
        if (m_pixel) {
            *name = Num("v_output", n);
            DeclareVarying(*name);
        } else if (m_inputNames[n].empty()) {
            return Fail("input register not declared", n);
        } else {
            *name = m_inputNames[n];
        }
        return true;
    case REG_CONST:
    case REG_CONST2:
    case REG_CONST3:
    case REG_CONST4:
        if (dest)
            return Fail("constant register written", n);
        if (type == REG_CONST) {
            std::string base;
            uint32_t offset, count;
            if (!ConstantName(n, &base, &offset, &count)) {
                char buf[16];
                snprintf(buf, sizeof(buf), "c_%04u", n);
                *name = buf;
            } else {
                *name = count == 1 ? base : base + "[" + std::to_string(offset) + "]";
            }
        } else {
            *name = Num("c", n);
        }
        return true;
    case REG_ADDR:
        if (!m_pixel) {
            *name = Num("a", n);
            return true;
        }
        if (n >= REGISTER_NAMES)
            return Fail("texture register out of range", n);
        if (m_sampled & (1u << n)) {
            *name = Num("s", n);
        } else {
            *name = Num("v_texcoord", n);
            DeclareVarying(*name);
        }
        return true;
    case REG_RASTOUT: {
        static const char* const names[3] = {"gl_Position", "v_fog", "gl_PointSize"};
        if (n >= 3)
            return Fail("rasteriser output out of range", n);
        *name = names[n];
        DeclareVarying(*name);
        return true;
    }
    case REG_ATTROUT:
        if (n >= REGISTER_NAMES)
            return Fail("colour output out of range", n);
        *name = m_pixel ? Num("oD", n) : Num("v_output", n);
        if (!m_pixel)
            DeclareVarying(*name);
        return true;
    case REG_TEXCRDOUT:
        if (n >= REGISTER_NAMES)
            return Fail("output register out of range", n);
        if (m_pixel) {
            *name = Num("oT", n);
        } else if (!m_outputNames[n].empty()) {
            *name = m_outputNames[n];
        } else {
            *name = Num("v_texcoord", n);
            DeclareVarying(*name);
        }
        return true;
    case REG_CONSTINT:
        if (dest)
            return Fail("integer constant written", n);
        *name = Num("i", n);
        return true;
    case REG_COLOROUT:
        *name = n == 0 ? "fragColor" : Num("oC", n);
        return true;
    case REG_DEPTHOUT:
        *name = "oDepth";
        return true;
    case REG_SAMPLER:
        if (dest || n >= REGISTER_NAMES)
            return Fail("sampler register out of range", n);
        *name = Num("s_tex", n);
        return true;
    case REG_CONSTBOOL:
        if (dest)
            return Fail("boolean constant written", n);
        *name = Num("b", n);
        return true;
    case REG_LOOP:
        *name = "aL";
        return true;
    case REG_MISCTYPE:
        if (n >= 2 || dest)
            return Fail("misc register out of range", n);
        *name = n == 0 ? "gl_FragCoord" : "vFace";
        return true;
    case REG_LABEL:
        *name = Num("l", n);
        return true;
    case REG_PREDICATE:
        *name = Num("p", n);
        return true;
    }
    return Fail("register type outside the table", type);
}

bool Translator::SourceText(uint32_t token, unsigned letters, std::string* text) {
    uint32_t modifier = (token >> 24) & 0xF;
    if (modifier >= 14)
        return Fail("source modifier outside the table", modifier);
    const Modifier& mod = s_modifiers[modifier];
    uint32_t type = RegType(token), n = RegNumber(token);
    std::string swizzle = ".";
    for (unsigned i = 0; i < letters; ++i)
        swizzle += XYZW[(token >> (16 + 2 * i)) & 3];
    if (token & 0x2000) {
        // Shader-model 1.x relative addressing through a0.x; no address token follows.
        if (type != REG_CONST)
            return Fail("relative addressing outside the constants", type);
        std::string base = "c";
        uint32_t offset = n, count;
        ConstantName(n, &base, &offset, &count);
        *text = mod.prefix + base + "[int(a0.x) + " + std::to_string(offset) + "]" + (letters < 4 ? swizzle : "") +
                mod.suffix;
        return true;
    }
    std::string name;
    if (!RegisterName(token, false, &name))
        return false;
    if (type == REG_SAMPLER) {
        *text = name;
        return true;
    }
    if (name == "a_position")
        name = "vec4(a_position, 1.0)";
    *text = mod.prefix + name + swizzle + mod.suffix;
    return true;
}

bool Translator::DestText(uint32_t token, std::string* text) {
    if (token & 0x2000)
        return Fail("relative destination", token);
    if (!RegisterName(token, true, text))
        return false;
    uint32_t mask = (token >> 16) & 0xF;
    if (!mask)
        return Fail("empty write mask", token);
    *text += '.';
    for (unsigned i = 0; i < 4; ++i)
        if (mask & (1u << i))
            *text += XYZW[i];
    return true;
}

bool Translator::ReadSource(unsigned letters, Source* s) {
    return Read(&s->token) && SourceText(s->token, letters, &s->text);
}

bool Translator::Assign(uint32_t dest, const std::string& expr, const std::vector<Source>& sources) {
    std::string name;
    if (dest & 0x2000)
        return Fail("relative destination", dest);
    if (!RegisterName(dest, true, &name))
        return false;
    uint32_t mask = (dest >> 16) & 0xF;
    if (!mask)
        return Fail("empty write mask", dest);
    std::string m = ".";
    for (unsigned i = 0; i < 4; ++i)
        if (mask & (1u << i))
            m += XYZW[i];

    std::string variable;
    auto found = m_variables.find(name);
    if (found != m_variables.end()) {
        variable = found->second;
    } else if (name == "fragColor" || name.compare(0, 2, "v_") == 0 || name.compare(0, 3, "gl_") == 0) {
        variable = name;
    } else if (name.compare(0, 2, "u_") == 0) {
        variable = "alias_" + name;
        for (char& c : variable)
            if (c == '[' || c == ']')
                c = '_';
        m_locals += "    vec4 " + variable + " = " + name + ";\n";
    } else {
        variable = name;
        m_locals += "    vec4 " + variable + " = vec4(0.0);\n";
    }
    m_variables[name] = variable;

    std::string sel = m;
    if (m == ".y" || m == ".z" || m == ".w") {
        bool replicated = true;
        for (const Source& s : sources) {
            uint32_t swz = (s.token >> 16) & 0xFF;
            if (swz != (swz & 3) * 0x55)
                replicated = false;
        }
        if (replicated)
            sel = ".x";
    }
    uint32_t shift = (dest >> 24) & 0xF;
    bool saturate = (dest & 0x100000) && shift == 0;
    EmitLine(variable + m + " = " + (saturate ? "clamp(" : "") + "(" + expr + ")" + sel +
             (saturate ? ", 0.0, 1.0)" : "") + ";");
    if (shift) {
        const char* factor = s_shiftFactors[shift];
        EmitLine(factor ? variable + m + " = " + variable + m + " * " + factor + ";" : std::string("#error wtf?"));
    }
    return true;
}

bool Translator::Run(std::string* text) {
    if (!m_in.tokens || m_in.tokenCount == 0)
        return Fail("no tokens");
    if (m_in.constantCount && (!m_in.names || !m_in.registerWords))
        return Fail("constants without names", m_in.constantCount);
    for (uint32_t i = 0; i < m_in.constantCount; ++i) {
        if (!m_in.names[i] || !IsIdentifier(m_in.names[i]))
            return Fail("constant name is no identifier", i);
        if ((m_in.registerWords[i] >> 16) == 0)
            return Fail("constant without registers", i);
    }
    if (!Read(&m_version))
        return false;
    if ((m_version >> 16) != 0xFFFE && (m_version >> 16) != 0xFFFF)
        return Fail("not a version token", m_version);
    if (((m_version >> 8) & 0xFF) > 3)
        return Fail("major version above 3", m_version);
    m_pixel = (m_version >> 16) == 0xFFFF;

    for (;;) {
        uint32_t instr;
        if (!Read(&instr))
            return false;
        uint32_t opcode = instr & 0xFFFF;
        if (opcode == 0xFFFF)
            break;
        const OpRow* row = FindRow(opcode, m_version);
        if (!row)
            return Fail("unknown opcode", instr);
        if (instr & 0x10000000)
            return Fail("predicated instruction", instr);
        if (!Instruction(instr, *row))
            return false;
    }
    if (!m_blocks.empty())
        return Fail("unclosed block", (uint32_t)m_blocks.size());

    if (!m_varyings.count("v_fog")) {
        DeclareVarying("v_fog");
        if (!m_pixel)
            m_body += "    v_fog = vec4(0.0);\n";
    }
    std::string& t = *text;
    t = std::string("#version 300 es // ") + (m_pixel ? "fragment" : "vertex") + " shader\nprecision highp float;\n";
    if (m_pixel)
        t += GL_FRAGMENT_UNIFORM_BLOCK_TEXT;
    for (const std::string* section : {&m_samplers, &m_uniformText, &m_inOut})
        if (!section->empty())
            t += *section + "\n";
    if (m_pixel)
        t += "out vec4 fragColor;\n";
    t += "void main () {\n\n";
    t += m_literals + m_locals + m_body;
    if (m_pixel)
        t += GL_FRAGMENT_EPILOGUE_TEXT;
    t += "}\n";
    return true;
}

bool Translator::Instruction(uint32_t instr, const OpRow& row) {
    uint32_t opcode = instr & 0xFFFF;
    if (!m_pixel && ((opcode >= 64 && opcode <= 77) || opcode == 80))
        return Fail("pixel instruction in a vertex shader", instr);
    if (!row.translated) {
        // Read past its operands; the #error line makes the compile fail.
        for (int i = 0; i < row.operands; ++i) {
            uint32_t skip;
            if (!Read(&skip))
                return false;
        }
        EmitLine(std::string("#error Not implemented GLSL function ") + row.mnemonic + ".");
        return true;
    }
    switch (opcode) {
    case 0:
        return true;
    case 31:
        return Declaration();
    case 81:
    case 48:
    case 47:
        return Define(opcode);
    case 0xFFFD:
        m_body += "\n// phase\n";
        return true;
    case 0xFFFE: {
        // The text is the file's, never ours to copy into the shader.
        uint32_t length = (instr >> 16) & 0x7FFF;
        if (length > m_in.tokenCount - m_pos)
            return Fail("comment runs past the tokens", length);
        m_pos += length;
        m_body += "\n// comment\n";
        return true;
    }
    case 40:
        return Fail("if on a boolean register", instr);
    case 41: {
        uint32_t cmp = (instr >> 16) & 0xFF;
        if (cmp < 1 || cmp > 6)
            return Fail("comparison outside the table", cmp);
        Source s0, s1;
        if (!ReadSource(4, &s0) || !ReadSource(4, &s1))
            return false;
        if (m_blocks.size() >= MAX_NESTING)
            return Fail("blocks nested too deep", instr);
        EmitBlock(std::string("\nif (all(") + s_comparisons[cmp] + "(" + s0.text + ", " + s1.text + "))) {", m_depth);
        m_blocks.push_back('i');
        ++m_depth;
        return true;
    }
    case 42:
        if (m_blocks.empty() || m_blocks.back() != 'i')
            return Fail("else outside an if", instr);
        EmitBlock("}\nelse {\n", m_depth - 1);
        return true;
    case 43:
        if (m_blocks.empty() || m_blocks.back() != 'i')
            return Fail("endif outside an if", instr);
        m_blocks.pop_back();
        --m_depth;
        EmitBlock("}\n", m_depth);
        return true;
    case 38: {
        uint32_t token;
        std::string name;
        if (!Read(&token))
            return false;
        if ((token >> 24) & 0xF)
            return Fail("modifier on a loop count", token);
        if (RegType(token) != REG_CONSTINT || !RegisterName(token, false, &name))
            return Fail("loop count not an integer constant", token);
        if (m_blocks.size() >= MAX_NESTING || m_loops >= MAX_LOOPS)
            return Fail("loops nested too deep", instr);
        // Counts above 255, the shader model's limit, are clamped so that every loop ends.
        std::string var(1, (char)('i' + m_loops));
        EmitBlock("\nfor (float " + var + " = min(" + name + ".x, 255.0); " + var + " > 0.0; " + var + " -= 1.0) {",
                  m_depth);
        m_blocks.push_back('r');
        ++m_depth;
        ++m_loops;
        return true;
    }
    case 39:
        if (m_blocks.empty() || m_blocks.back() != 'r')
            return Fail("endrep outside a rep", instr);
        m_blocks.pop_back();
        --m_depth;
        --m_loops;
        EmitBlock("}\n\n", m_depth);
        return true;
    case 64:
        if (row.operands == 1) {
            // texcoord: reads of the register read its interpolated coordinate.
            uint32_t dest;
            std::string name;
            if (!Read(&dest))
                return false;
            if (RegType(dest) != REG_ADDR)
                return Fail("texcoord outside the texture registers", dest);
            return RegisterName(dest, true, &name);
        }
        [[fallthrough]];
    default:
        break;
    }
    if (opcode == 66 || opcode == 67 || opcode == 95)
        return Sample(instr, row);

    uint32_t dest;
    if (!Read(&dest))
        return false;
    if (opcode == 65) {
        std::string d;
        if (!DestText(dest, &d))
            return false;
        d.resize(d.find('.') + 4 <= d.size() ? d.find('.') + 4 : d.size());
        EmitBlock("\nif (any(lessThan(" + d + ", vec3(0.0)))) {\n    discard;\n}\n", m_depth);
        return true;
    }
    if (opcode >= 20 && opcode <= 24)
        return Matrix(dest, opcode);

    int count = row.operands - 1;
    if (opcode == 37)
        count = (m_version & 0xFF00) >= 0x300 ? 1 : 3;  // below 3.0 two constant sources follow
    unsigned letters = opcode == 8 ? 3 : opcode == 36 ? 3 : 4;
    std::vector<Source> s((size_t)count);
    for (int i = 0; i < count; ++i) {
        unsigned cut = letters;
        if (opcode == 90 && i < 2)
            cut = 2;
        if (!ReadSource(cut, &s[(size_t)i]))
            return false;
    }
    std::string e;
    switch (opcode) {
    case 1:
    case 46:
    case 64:
        e = s[0].text;
        break;
    case 2: e = "(" + s[0].text + ") + (" + s[1].text + ")"; break;
    case 3: e = "(" + s[0].text + ") - (" + s[1].text + ")"; break;
    case 4: e = "(" + s[0].text + ") * (" + s[1].text + ") + (" + s[2].text + ")"; break;
    case 5: e = "(" + s[0].text + ") * (" + s[1].text + ")"; break;
    case 6: e = "1.0/(" + s[0].text + ")"; break;
    case 7: e = "inversesqrt(" + s[0].text + ")"; break;
    case 8:
    case 9: e = "vec4(dot(" + s[0].text + ", " + s[1].text + "))"; break;
    case 33: e = "vec4(cross(" + s[0].text + ".xyz, " + s[1].text + ".xyz), 0.0)"; break;
    case 10: e = "min(" + s[0].text + ", " + s[1].text + ")"; break;
    case 11: e = "max(" + s[0].text + ", " + s[1].text + ")"; break;
    case 12: e = "vec4(lessThan(" + s[0].text + ", " + s[1].text + "))"; break;
    case 13: e = "vec4(greaterThanEqual(" + s[0].text + ", " + s[1].text + "))"; break;
    case 34: e = "sign(" + s[0].text + " /*??? " + s[1].text + ", " + s[2].text + "*/ )"; break;
    case 37: e = "vec4(cos((" + s[0].text + ").x), sin((" + s[0].text + ").x), 0.0, 0.0)"; break;
    case 14:
    case 78: e = "exp2(" + s[0].text + ")"; break;
    case 15:
    case 79: e = "log2(abs(" + s[0].text + "))"; break;
    case 18: e = "mix(" + s[2].text + ", " + s[1].text + ", " + s[0].text + ")"; break;
    case 19: e = "fract(" + s[0].text + ")"; break;
    case 36: e = "normalize(" + s[0].text + ")"; break;
    case 32: e = "pow(abs(" + s[0].text + "), " + s[1].text + ")"; break;
    case 35: e = "abs(" + s[0].text + ")"; break;
    case 80:
        if (m_version < PS_1_4)
            e = "mix((" + s[2].text + "), (" + s[1].text + "), bvec4((" + s[0].text + ").w > 0.5))";
        else
            e = "mix((" + s[2].text + "), (" + s[1].text + "), greaterThan((" + s[0].text + "), vec4(0.5)))";
        break;
    case 88: e = "mix(" + s[1].text + ", " + s[2].text + ", vec4(lessThan(" + s[0].text + ", vec4(0.0))))"; break;
    case 90: e = "vec4(dot(" + s[0].text + ", " + s[1].text + ")) + " + s[2].text; break;
    case 91: e = "dFdx(" + s[0].text + ")"; break;
    case 92: e = "dFdy(-(" + s[0].text + "))"; break;
    default:
        return Fail("opcode without a translation", instr);
    }
    if (opcode == 37)
        s.resize(1);
    return Assign(dest, e, s);
}

bool Translator::Declaration() {
    uint32_t decl, dest;
    if (!Read(&decl) || !Read(&dest))
        return false;
    uint32_t type = RegType(dest), n = RegNumber(dest);
    if (type == REG_SAMPLER) {
        uint32_t textureType = (decl >> 27) & 0xF;
        if (n >= REGISTER_NAMES)
            return Fail("sampler register out of range", n);
        if (textureType < 1 || textureType > 4)
            return Fail("sampler type outside the table", textureType);
        if (m_samplerTypes.count(n))
            return true;
        static const char* const types[5] = {nullptr, "sampler1D", "sampler2D", "samplerCube", "highp sampler3D"};
        m_samplerTypes[n] = textureType;
        m_samplers += std::string("uniform ") + types[textureType] + " " + Num("s_tex", n) + ";\n";
        return true;
    }
    uint32_t usage = decl & 0x1F, index = (decl >> 16) & 0xF;
    if (m_pixel) {
        std::string name;
        if (type == REG_INPUT || type == REG_ADDR || type == REG_MISCTYPE)
            return RegisterName(dest, false, &name);
        return Fail("pixel declaration of this register type", type);
    }
    if (usage >= 14)
        return Fail("declaration usage outside the table", usage);
    if (n >= REGISTER_NAMES)
        return Fail("declared register out of range", n);
    if (type == REG_TEXCRDOUT) {
        std::string name = usage == USAGE_POSITION ? std::string("gl_Position") : "v" + Num(s_usageSuffix[usage], index);
        DeclareVarying(name);
        m_outputNames[n] = name;
        return true;
    }
    if (type != REG_INPUT)
        return Fail("vertex declaration of this register type", type);

    const uint32_t fvf = m_in.fvf;
    const bool frame = fvf & GR_FVF_TANGENT_FRAME;
    std::string name = std::string("a") + s_usageSuffix[usage], read;
    int location;
    bool vec3 = false;
    switch (usage) {
    case USAGE_POSITION:
        location = GlVertexAttribLocation(fvf, GR_FVF_POSITION);
        vec3 = true;
        read = "a_position";
        break;
    case USAGE_BLENDINDICES:
        location = GlVertexAttribLocation(fvf, GR_FVF_GROUP);
        read = name + ".zyxw";
        break;
    case USAGE_NORMAL:
    case USAGE_TANGENT:
    case USAGE_BINORMAL: {
        uint32_t which = usage == USAGE_NORMAL ? 0 : usage == USAGE_TANGENT ? 1 : 2;
        if (frame) {
            location = GlVertexAttribLocation(fvf, GR_FVF_TANGENT_FRAME) + (int)which;
            read = name + ".zyxw";
        } else {
            static const uint32_t bits[3] = {GR_FVF_NORMAL, GR_FVF_TANGENT, GR_FVF_BITANGENT};
            location = GlVertexAttribLocation(fvf, bits[which]);
            read = name;
        }
        break;
    }
    case USAGE_TEXCOORD:
        if (index >= GR_FVF_TEXCOORD_SETS)
            return Fail("texture set out of range", index);
        name += std::to_string(index);
        location = GlVertexAttribLocation(fvf, GR_FVF_TEXCOORD0 << index);
        read = name;
        break;
    case USAGE_COLOR:
        location = GlVertexAttribLocation(fvf, GR_FVF_DIFFUSE);
        read = name + ".zyxw";
        break;
    default:
        return Fail("attribute usage not handled", usage);
    }
    if (usage != USAGE_TEXCOORD && index != 0)
        return Fail("attribute usage index not handled", index);
    m_inputNames[n] = read;
    if (!m_varyings.insert(name).second)
        return true;
    // An element the format lacks reads the attribute's constant value.
    if (location >= 0)
        m_inOut += "layout(location = " + std::to_string(location) + ") ";
    m_inOut += std::string(vec3 ? "in vec3 " : "in vec4 ") + name + ";\n";
    return true;
}

bool Translator::Define(uint32_t opcode) {
    uint32_t dest, v[4];
    if (!Read(&dest))
        return false;
    if (opcode == 47)
        return Read(&v[0]);
    for (uint32_t& word : v)
        if (!Read(&word))
            return false;
    uint32_t type = RegType(dest), n = RegNumber(dest);
    std::string line = "    vec4 ";
    if (opcode == 81) {
        if (type != REG_CONST)
            return Fail("def outside the constants", type);
        char buf[16];
        snprintf(buf, sizeof(buf), "c_%04u", n);
        line += std::string(buf) + " = vec4(";
        for (int i = 0; i < 4; ++i) {
            float f;
            memcpy(&f, &v[i], 4);
            if (i)
                line += ", ";
            GlShaderWriteFloat(f, &line);
        }
    } else {
        if (type != REG_CONSTINT)
            return Fail("defi outside the integer constants", type);
        line += Num("i", n) + " = vec4(";
        for (int i = 0; i < 4; ++i)
            line += (i ? ", " : "") + std::to_string((int32_t)v[i]) + ".0";
    }
    m_literals += line + ");\n";
    return true;
}

bool Translator::Sample(uint32_t instr, const OpRow& row) {
    uint32_t opcode = instr & 0xFFFF;
    uint32_t dest;
    if (!Read(&dest))
        return false;
    std::vector<Source> sources;
    std::string sampler, coords, offset, bias;
    uint32_t samplerNumber, coordLetters = 2;
    std::string coordRegister;

    if (opcode == 95 || row.operands == 3) {
        // texld (2.0+) and texldl: d, coordinates, sampler.
        Source s0, s1;
        if (!Read(&s0.token) || !Read(&s1.token))
            return false;
        if (RegType(s1.token) != REG_SAMPLER)
            return Fail("sampling without a sampler", s1.token);
        samplerNumber = RegNumber(s1.token);
        if (!SourceText(s1.token, 4, &sampler))
            return false;
        auto type = m_samplerTypes.find(samplerNumber);
        if (type == m_samplerTypes.end()) {
            if (opcode == 95) {
                EmitLine("// EmitTexldl " + std::to_string(samplerNumber));
                return true;
            }
            return Fail("sampler not declared", samplerNumber);
        }
        coordLetters = type->second == 1 ? 1 : type->second == 2 ? 2 : 3;
        if (!SourceText(s0.token, coordLetters, &coords) || !RegisterName(s0.token, false, &coordRegister))
            return false;
        if (coordRegister == "a_position")
            coordRegister = "vec4(a_position, 1.0)";
        sources = {s0};
        if (opcode == 95) {
            if (coordLetters == 2 && (m_in.flipMask >> samplerNumber) & 1)
                coords = "vec2((" + coords + ").x, 1.0 - (" + coords + ").y) + (vec2(-0.5, 0.5) / vec2(textureSize(" +
                         sampler + ", 0)))";
            return Assign(dest, "textureLod(" + sampler + ", " + coords + ", " + coordRegister + ".w)", sources);
        }
        if (instr & 0x10000)
            coords += " / " + coordRegister + ".w";
        if (instr & 0x20000) {
            bias = ", gr_fragmentRenderState.samplerBiases[" + std::to_string(samplerNumber >> 2) + "]." +
                   XYZW[samplerNumber & 3];
        }
    } else if (row.operands == 2 && opcode == 66) {
        // texld of 1.4: the destination's number is the sampler's.
        Source s0;
        if (!ReadSource(2, &s0))
            return false;
        if (RegType(dest) != REG_TEMP || RegNumber(dest) >= REGISTER_NAMES)
            return Fail("texld destination out of range", dest);
        samplerNumber = RegNumber(dest);
        DeclareSampler2d(samplerNumber);
        sampler = Num("s_tex", samplerNumber);
        coords = s0.text;
        sources = {s0};
    } else {
        // tex and texbem of 1.0-1.3 on texture register n.
        if (RegType(dest) != REG_ADDR || RegNumber(dest) >= REGISTER_NAMES)
            return Fail("texture instruction outside the texture registers", dest);
        samplerNumber = RegNumber(dest);
        if (opcode == 67) {
            Source ts;
            if (!ReadSource(2, &ts))
                return false;
            std::string n = std::to_string(samplerNumber);
            offset = " + vec2(dot(" + ts.text + ", gr_fragmentRenderState.bumpEnvMat[" + n + "].xz), dot(" + ts.text +
                     ", gr_fragmentRenderState.bumpEnvMat[" + n + "].yw))";
            sources = {ts};
        }
        DeclareSampler2d(samplerNumber);
        sampler = Num("s_tex", samplerNumber);
        coordRegister = Num("v_texcoord", samplerNumber);
        DeclareVarying(coordRegister);
        coords = coordRegister + ".xy";
        if ((m_in.projectedMask >> samplerNumber) & 1)
            coords += " / " + coordRegister + ".w";
    }
    auto type = m_samplerTypes.find(samplerNumber);
    if (type != m_samplerTypes.end() && type->second == 2 && ((m_in.flipMask >> samplerNumber) & 1))
        coords = "vec2((" + coords + ").x, 1.0 - (" + coords + ").y) + (vec2(-0.5, 0.5) / vec2(textureSize(" + sampler +
                 ", 0)))";
    std::string expr = "texture(" + sampler + ", " + coords + offset + bias + ")";
    if (row.operands == 1 || opcode == 67)
        m_sampled |= 1u << samplerNumber;  // the result lands in "s" n, which later reads read
    return Assign(dest, expr, sources);
}

bool Translator::Matrix(uint32_t dest, uint32_t opcode) {
    static const unsigned dims[5][2] = {{4, 4}, {4, 3}, {3, 4}, {3, 3}, {3, 2}};
    const unsigned a = dims[opcode - 20][0], b = dims[opcode - 20][1];
    Source s0, s1;
    if (!ReadSource(a, &s0) || !Read(&s1.token))
        return false;
    if (RegType(s1.token) != REG_CONST)
        return Fail("matrix outside the constants", s1.token);
    if ((s1.token >> 24) & 0xF)
        return Fail("modifier on a matrix", s1.token);
    std::string m = a == b ? "mat" + std::to_string(b) + "(\n    " : "mat" + std::to_string(b) + "x" + std::to_string(a) + "(\n    ";
    for (unsigned k = 0; k < b; ++k) {
        std::string column;
        if (s1.token & 0x2000) {
            std::string text;
            if (!SourceText(s1.token, 4, &text))
                return false;
            size_t close = text.find(']');
            std::string swizzle = a == 4 ? "" : "." + std::string(XYZW, a);
            column = text.substr(0, close) + " + " + std::to_string(k) + "]" + swizzle;
        } else {
            // Column k is register s1 + k, wherever that register lives.
            uint32_t reg = RegNumber(s1.token) + k;
            if (reg > 0x7FF)
                return Fail("matrix past the constants", reg);
            if (!SourceText((s1.token & ~0x7FFu) | reg, 4, &column))
                return false;
        }
        m += "vec" + std::to_string(a) + "(" + column + ")";
        m += k + 1 < b ? ",\n    " : "\n)";
    }
    s1.text = "";
    return Assign(dest, "(" + s0.text + ") * " + m, {s0, s1});
}

}  // namespace

bool TranslateShaderText(const GlTranslateInput& input, std::string* text) {
    Translator translator(input);
    text->clear();
    if (translator.Run(text))
        return true;
    text->clear();
    return false;
}

GLuint CompileShaderText(GLenum type, int length, const char* text) {
    GLuint shader = GL_CALL(glCreateShader)(type);
    if (!shader) {
        LogWrite(2, "glCreateShader failed.");
        return 0;
    }
    GL_CALL(glShaderSource)(shader, 1, &text, &length);
    GL_CALL(glCompileShader)(shader);
    GLint status = GL_FALSE;
    GL_CALL(glGetShaderiv)(shader, GL_COMPILE_STATUS, &status);
    if (status)
        return shader;
    char log[1024] = {};
    GL_CALL(glGetShaderInfoLog)(shader, sizeof(log), nullptr, log);
    LogWrite(2, "Shader compile failed: %s", log);
    GL_CALL(glDeleteShader)(shader);
    return 0;
}

GLuint LinkProgram(GLuint vertexShader, GLuint fragmentShader) {
    GLuint program = GL_CALL(glCreateProgram)();
    if (!program)
        return 0;
    GL_CALL(glAttachShader)(program, vertexShader);
    GL_CALL(glAttachShader)(program, fragmentShader);
    GL_CALL(glLinkProgram)(program);
    GLint status = GL_FALSE;
    GL_CALL(glGetProgramiv)(program, GL_LINK_STATUS, &status);
    if (status)
        return program;
    char log[1024] = {};
    GL_CALL(glGetProgramInfoLog)(program, sizeof(log), nullptr, log);
    LogWrite(2, "Program link failed: %s", log);
    GL_CALL(glDeleteProgram)(program);
    return 0;
}

GLuint TranslateShader(const GlTranslateInput& input) {
    std::string text;
    if (!TranslateShaderText(input, &text))
        return 0;
    bool pixel = (input.tokens[0] >> 16) == 0xFFFF;
    return CompileShaderText(pixel ? GL_FRAGMENT_SHADER : GL_VERTEX_SHADER, (int)text.size(), text.c_str());
}
