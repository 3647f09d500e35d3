#include "Tests/Support/ShaderAsm.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

enum : uint32_t {
    REG_TEMP = 0, REG_INPUT = 1, REG_CONST = 2, REG_ADDR = 3, REG_RASTOUT = 4, REG_ATTROUT = 5,
    REG_TEXCRDOUT = 6, REG_CONSTINT = 7, REG_COLOROUT = 8, REG_DEPTHOUT = 9, REG_SAMPLER = 10,
    REG_CONST2 = 11, REG_CONST3 = 12, REG_CONST4 = 13, REG_CONSTBOOL = 14, REG_LOOP = 15,
    REG_MISCTYPE = 17, REG_LABEL = 18, REG_PREDICATE = 19,
};

enum : uint32_t {
    OP_DCL = 31, OP_DEFB = 47, OP_DEFI = 48, OP_SINCOS = 37, OP_TEXCOORD = 64, OP_TEX = 66,
    OP_DEF = 81, OP_PHASE = 0xFFFD, OP_COMMENT = 0xFFFE, OP_END = 0xFFFF,
};

struct OpInfo {
    const char* name;
    uint32_t opcode;
    uint8_t dst;
    uint8_t src;
};

// Operand counts are those of shader model 2.0 and up; the version-dependent ones (sincos,
// texcoord, tex) are settled in OperandCounts.
const OpInfo OPS[] = {
    {"nop", 0, 0, 0}, {"mov", 1, 1, 1}, {"add", 2, 1, 2}, {"sub", 3, 1, 2}, {"mad", 4, 1, 3},
    {"mul", 5, 1, 2}, {"rcp", 6, 1, 1}, {"rsq", 7, 1, 1}, {"dp3", 8, 1, 2}, {"dp4", 9, 1, 2},
    {"min", 10, 1, 2}, {"max", 11, 1, 2}, {"slt", 12, 1, 2}, {"sge", 13, 1, 2},
    {"exp", 14, 1, 1}, {"log", 15, 1, 1}, {"lit", 16, 1, 1}, {"dst", 17, 1, 2},
    {"lrp", 18, 1, 3}, {"frc", 19, 1, 1}, {"m4x4", 20, 1, 2}, {"m4x3", 21, 1, 2},
    {"m3x4", 22, 1, 2}, {"m3x3", 23, 1, 2}, {"m3x2", 24, 1, 2}, {"call", 25, 0, 1},
    {"callnz", 26, 0, 2}, {"loop", 27, 0, 2}, {"ret", 28, 0, 0}, {"endloop", 29, 0, 0},
    {"label", 30, 0, 1}, {"pow", 32, 1, 2}, {"crs", 33, 1, 2}, {"sgn", 34, 1, 3},
    {"abs", 35, 1, 1}, {"nrm", 36, 1, 1}, {"sincos", 37, 1, 3}, {"rep", 38, 0, 1},
    {"endrep", 39, 0, 0}, {"if", 40, 0, 1}, {"if", 41, 0, 2}, {"else", 42, 0, 0},
    {"endif", 43, 0, 0}, {"break", 44, 0, 0}, {"break", 45, 0, 2}, {"mova", 46, 1, 1},
    {"texcoord", 64, 1, 0}, {"texkill", 65, 1, 0}, {"texld", 66, 1, 2}, {"texbem", 67, 1, 1},
    {"texbeml", 68, 1, 1}, {"texreg2ar", 69, 1, 1}, {"texreg2gb", 70, 1, 1},
    {"texm3x2pad", 71, 1, 1}, {"texm3x2tex", 72, 1, 1}, {"texm3x3pad", 73, 1, 1},
    {"texm3x3tex", 74, 1, 1}, {"texm3x3spec", 76, 1, 2}, {"texm3x3vspec", 77, 1, 1},
    {"expp", 78, 1, 1}, {"logp", 79, 1, 1}, {"cnd", 80, 1, 3}, {"texreg2rgb", 82, 1, 1},
    {"texdp3tex", 83, 1, 1}, {"texm3x2depth", 84, 1, 1}, {"texdp3", 85, 1, 1},
    {"texm3x3", 86, 1, 1}, {"texdepth", 87, 1, 0}, {"cmp", 88, 1, 3}, {"bem", 89, 1, 2},
    {"dp2add", 90, 1, 3}, {"dsx", 91, 1, 1}, {"dsy", 92, 1, 1}, {"texldd", 93, 1, 4},
    {"setp", 94, 1, 2}, {"texldl", 95, 1, 2}, {"break", 96, 0, 1}, {"phase", 0xFFFD, 0, 0},
};

const char* const USAGES[] = {
    "position", "blendweight", "blendindices", "normal", "psize", "texcoord", "tangent",
    "binormal", "tessfactor", "positiont", "color", "fog", "depth", "sample",
};
const char* const TEXTURE_TYPES[] = {"", "", "2d", "cube", "volume"};
const char* const COMPARISONS[] = {"", "gt", "eq", "ge", "lt", "ne", "le"};
const char* const SRC_SUFFIXES[] = {"", "", "_bias", "_bias", "_bx2", "_bx2", "", "_x2",
                                    "_x2", "_dz", "_dw", "_abs", "_abs", ""};
const char* const SHIFTS[] = {"", "_x2", "_x4", "_x8", "", "", "", "",
                              "", "", "", "", "_d8", "_d4", "_d2", ""};
const char COMPONENTS[] = "xyzw";

struct Version {
    uint32_t token = 0;
    bool pixel() const { return (token >> 16) == 0xFFFF; }
    uint32_t major() const { return (token >> 8) & 0xFF; }
    uint32_t minor() const { return token & 0xFF; }
};

// Operand counts for this version, given the instruction token (the opcode's own bits).
void OperandCounts(const OpInfo& op, Version v, uint32_t* dst, uint32_t* src) {
    *dst = op.dst;
    *src = op.src;
    if (op.opcode == OP_SINCOS && v.major() >= 3)
        *src = 1;
    if (op.opcode == OP_TEXCOORD && v.pixel() && v.major() == 1 && v.minor() == 4)
        *src = 1;
    if (op.opcode == OP_TEX && v.pixel() && v.major() == 1)
        *src = v.minor() == 4 ? 1 : 0;
}

uint32_t RegToken(uint32_t type, uint32_t number) {
    return 0x80000000 | ((type & 7) << 28) | ((type & 0x18) << 8) | number;
}
uint32_t RegType(uint32_t token) {
    return ((token >> 28) & 7) | ((token >> 8) & 0x18);
}

// ---- assembler ----

struct Parser {
    const char* p;
    std::string error;

    void Skip() {
        while (*p == ' ' || *p == '\t')
            ++p;
    }
    bool Eat(char c) {
        Skip();
        if (*p != c)
            return false;
        ++p;
        return true;
    }
    bool Fail(const std::string& what) {
        if (error.empty())
            error = what + " at \"" + std::string(p).substr(0, 20) + "\"";
        return false;
    }
    std::string Word() {
        Skip();
        const char* start = p;
        while (isalnum((unsigned char)*p) || *p == '_')
            ++p;
        return std::string(start, p);
    }
    bool Number(uint32_t* n) {
        Skip();
        if (!isdigit((unsigned char)*p))
            return false;
        *n = (uint32_t)strtoul(p, (char**)&p, 10);
        return true;
    }
};

// The register name at p: type and number; c registers past 2047 go to the later banks.
bool ParseRegister(Parser* ps, Version v, uint32_t* token) {
    static const struct {
        const char* prefix;
        uint32_t type;
        int fixed;  // register number when the name carries none, else -1
    } NAMES[] = {
        {"oPos", REG_RASTOUT, 0}, {"oFog", REG_RASTOUT, 1}, {"oPts", REG_RASTOUT, 2},
        {"oDepth", REG_DEPTHOUT, 0}, {"vPos", REG_MISCTYPE, 0}, {"vFace", REG_MISCTYPE, 1},
        {"oD", REG_ATTROUT, -1}, {"oT", REG_TEXCRDOUT, -1}, {"oC", REG_COLOROUT, -1},
        {"aL", REG_LOOP, 0}, {"o", REG_TEXCRDOUT, -1}, {"r", REG_TEMP, -1},
        {"v", REG_INPUT, -1}, {"c", REG_CONST, -1}, {"a", REG_ADDR, -1},
        {"t", REG_ADDR, -1}, {"s", REG_SAMPLER, -1}, {"i", REG_CONSTINT, -1},
        {"b", REG_CONSTBOOL, -1}, {"p", REG_PREDICATE, -1}, {"l", REG_LABEL, -1},
    };
    ps->Skip();
    for (const auto& name : NAMES) {
        size_t len = strlen(name.prefix);
        if (strncmp(ps->p, name.prefix, len) != 0)
            continue;
        const char* after = ps->p + len;
        bool digit = isdigit((unsigned char)*after);
        if (name.fixed >= 0 ? isalnum((unsigned char)*after) : !(digit || *after == '['))
            continue;
        if (name.type == REG_ADDR && (name.prefix[0] == 'a') == v.pixel())
            continue;
        ps->p = after;
        uint32_t number = name.fixed >= 0 ? (uint32_t)name.fixed : 0;
        if (digit)
            ps->Number(&number);
        uint32_t type = name.type;
        if (type == REG_CONST && number >= 2048) {
            type = REG_CONST2 + (number - 2048) / 2048;
            number %= 2048;
            if (type > REG_CONST4)
                return ps->Fail("constant register out of range");
        }
        if (number > 0x7FF)
            return ps->Fail("register number out of range");
        *token = RegToken(type, number);
        return true;
    }
    return ps->Fail("unknown register");
}

bool ParseMask(Parser* ps, uint32_t* mask) {
    *mask = 0xF;
    if (*ps->p != '.')
        return true;
    ++ps->p;
    *mask = 0;
    int last = -1;
    while (const char* c = *ps->p ? strchr(COMPONENTS, *ps->p) : nullptr) {
        int k = (int)(c - COMPONENTS);
        if (k <= last)
            return ps->Fail("write mask out of order");
        *mask |= 1u << k;
        last = k;
        ++ps->p;
    }
    return *mask ? true : ps->Fail("empty write mask");
}

bool ParseSwizzle(Parser* ps, uint32_t* swizzle) {
    *swizzle = 0xE4;
    if (*ps->p != '.')
        return true;
    ++ps->p;
    uint32_t comp[4];
    int n = 0;
    while (n < 4 && *ps->p && strchr(COMPONENTS, *ps->p))
        comp[n++] = (uint32_t)(strchr(COMPONENTS, *ps->p++) - COMPONENTS);
    if (!n)
        return ps->Fail("empty swizzle");
    for (int k = n; k < 4; ++k)
        comp[k] = comp[n - 1];
    *swizzle = comp[0] | comp[1] << 2 | comp[2] << 4 | comp[3] << 6;
    return true;
}

bool ParseDest(Parser* ps, Version v, uint32_t* token) {
    uint32_t mask;
    if (!ParseRegister(ps, v, token) || !ParseMask(ps, &mask))
        return false;
    *token |= mask << 16;
    return true;
}

bool ParseSource(Parser* ps, Version v, std::vector<uint32_t>* out) {
    ps->Skip();
    uint32_t modifier = 0;
    if (*ps->p == '-') {
        modifier = 1;
        ++ps->p;
    } else if (strncmp(ps->p, "1-", 2) == 0) {
        modifier = 6;
        ps->p += 2;
    } else if (*ps->p == '!') {
        modifier = 13;
        ++ps->p;
    }
    uint32_t token;
    if (!ParseRegister(ps, v, &token))
        return false;
    uint32_t addressToken = 0;
    if (*ps->p == '[') {
        ++ps->p;
        ps->Skip();
        uint32_t component = 0;
        uint32_t addressType;
        if (strncmp(ps->p, "aL", 2) == 0) {
            addressType = REG_LOOP;
            ps->p += 2;
        } else if (strncmp(ps->p, "a0", 2) == 0) {
            addressType = REG_ADDR;
            ps->p += 2;
            if (*ps->p == '.' && ps->p[1] && strchr(COMPONENTS, ps->p[1])) {
                component = (uint32_t)(strchr(COMPONENTS, ps->p[1]) - COMPONENTS);
                ps->p += 2;
            }
        } else {
            return ps->Fail("unknown address register");
        }
        uint32_t offset = 0;
        if (ps->Eat('+') && !ps->Number(&offset))
            return ps->Fail("offset expected");
        if (!ps->Eat(']'))
            return ps->Fail("']' expected");
        uint32_t number = (token & 0x7FF) + offset;
        if (number > 0x7FF)
            return ps->Fail("register number out of range");
        token = (token & ~0x7FFu) | number | 0x2000;
        if (v.major() >= 2) {
            addressToken = RegToken(addressType, 0) | (component * 0x55) << 16;
        } else if (addressType != REG_ADDR || component != 0) {
            return ps->Fail("shader model 1 addresses through a0.x only");
        }
    }
    static const struct {
        const char* text;
        uint32_t plain, negated;
    } SUFFIXES[] = {{"_bias", 2, 3}, {"_bx2", 4, 5}, {"_x2", 7, 8}, {"_dz", 9, 9},
                    {"_dw", 10, 10}, {"_abs", 11, 12}};
    for (const auto& s : SUFFIXES) {
        size_t len = strlen(s.text);
        if (strncmp(ps->p, s.text, len) == 0 && !isalnum((unsigned char)ps->p[len])) {
            if (modifier != 0 && modifier != 1)
                return ps->Fail("two source modifiers");
            modifier = modifier ? s.negated : s.plain;
            ps->p += len;
            break;
        }
    }
    uint32_t swizzle;
    if (!ParseSwizzle(ps, &swizzle))
        return false;
    out->push_back(token | swizzle << 16 | modifier << 24);
    if (addressToken)
        out->push_back(addressToken);
    return true;
}

bool ParseVersion(const std::string& word, Version* v) {
    unsigned major, minor;
    char kind;
    if (sscanf(word.c_str(), "%cs_%u_%u", &kind, &major, &minor) != 3 || (kind != 'v' && kind != 'p'))
        return false;
    v->token = (kind == 'v' ? 0xFFFE0000 : 0xFFFF0000) | major << 8 | minor;
    return true;
}

int FindIndex(const char* const* table, size_t n, const std::string& word) {
    for (size_t i = 0; i < n; ++i)
        if (table[i][0] && word == table[i])
            return (int)i;
    return -1;
}

// One instruction line (without its comment) into tokens.
bool AssembleLine(Parser* ps, Version v, std::vector<uint32_t>* out) {
    std::string name = ps->Word();
    if (name.empty())
        return ps->Fail("instruction expected");
    // Split the modifiers off: name_sat_pp, dcl_texcoord1, if_gt...
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || name[i] == '_') {
            parts.push_back(name.substr(start, i - start));
            start = i + 1;
        }
    }
    std::string base = parts[0];
    size_t at = out->size();
    if (base == "dcl") {
        uint32_t usage = 0x80000000;
        if (parts.size() > 1) {
            std::string u = parts[1];
            size_t digits = u.find_first_of("0123456789");
            uint32_t index = digits == std::string::npos ? 0 : (uint32_t)atoi(u.c_str() + digits);
            int k = FindIndex(USAGES, sizeof(USAGES) / sizeof(USAGES[0]), u.substr(0, digits));
            int t = FindIndex(TEXTURE_TYPES, 5, u);
            if (k >= 0)
                usage |= (uint32_t)k | index << 16;
            else if (t >= 0)
                usage |= (uint32_t)t << 27;
            else
                return ps->Fail("unknown usage");
        }
        uint32_t dst;
        if (!ParseDest(ps, v, &dst))
            return false;
        out->push_back(OP_DCL | (v.major() >= 2 ? 2u << 24 : 0));
        out->push_back(usage);
        out->push_back(dst);
        return true;
    }
    if (base == "def" || base == "defi" || base == "defb") {
        uint32_t dst;
        if (!ParseDest(ps, v, &dst))
            return false;
        uint32_t op = base == "def" ? OP_DEF : base == "defi" ? OP_DEFI : OP_DEFB;
        uint32_t n = op == OP_DEFB ? 1 : 4;
        out->push_back(op | (v.major() >= 2 ? (n + 1) << 24 : 0));
        out->push_back(dst);
        for (uint32_t k = 0; k < n; ++k) {
            if (!ps->Eat(','))
                return ps->Fail("',' expected");
            ps->Skip();
            char* end;
            uint32_t bits;
            if (op == OP_DEF) {
                float f = strtof(ps->p, &end);
                memcpy(&bits, &f, 4);
            } else if (op == OP_DEFI) {
                bits = (uint32_t)strtol(ps->p, &end, 10);
            } else {
                std::string w = ps->Word();
                if (w != "true" && w != "false")
                    return ps->Fail("true or false expected");
                bits = w == "true";
                end = (char*)ps->p;
            }
            if (op != OP_DEFB && end == ps->p)
                return ps->Fail("number expected");
            ps->p = end;
            out->push_back(bits);
        }
        return true;
    }
    if (base == "end") {
        out->push_back(OP_END);
        return true;
    }
    uint32_t control = 0, dstMod = 0;
    bool compare = false;
    if (base == "texldp") {
        base = "texld";
        control = 1;
    } else if (base == "texldb") {
        base = "texld";
        control = 2;
    } else if (base == "tex") {
        base = "texld";
    }
    for (size_t i = 1; i < parts.size(); ++i) {
        const std::string& m = parts[i];
        int cmp = FindIndex(COMPARISONS, 7, m);
        int shift = FindIndex(SHIFTS, 16, "_" + m);
        if (m == "sat")
            dstMod |= 1;
        else if (m == "pp")
            dstMod |= 2;
        else if (m == "centroid")
            dstMod |= 4;
        else if (shift >= 0)
            dstMod |= (uint32_t)shift << 4;
        else if (cmp >= 0 && !compare) {
            control = (uint32_t)cmp;
            compare = true;
        } else
            return ps->Fail("unknown modifier _" + m);
    }
    const OpInfo* op = nullptr;
    for (const OpInfo& o : OPS) {
        if (base != o.name)
            continue;
        bool opCompares = o.opcode == 41 || o.opcode == 45 || o.opcode == 94;
        if (base == "if" || base == "break" ? opCompares == compare : true) {
            op = &o;
            break;
        }
    }
    if (!op)
        return ps->Fail("unknown instruction " + name);
    // breakp takes a predicate source; plain break takes none.
    if (base == "break" && !compare) {
        ps->Skip();
        if (*ps->p && *ps->p != ';' && *ps->p != '/')
            op = &OPS[sizeof(OPS) / sizeof(OPS[0]) - 2];
    }
    uint32_t dstCount, srcCount;
    OperandCounts(*op, v, &dstCount, &srcCount);
    out->push_back(op->opcode | control << 16);
    for (uint32_t k = 0; k < dstCount + srcCount; ++k) {
        if (k > 0 && !ps->Eat(','))
            return ps->Fail("',' expected");
        if (k < dstCount) {
            uint32_t dst;
            if (!ParseDest(ps, v, &dst))
                return false;
            out->push_back(dst | (dstMod & 0xF) << 20 | (dstMod >> 4) << 24);
        } else if (!ParseSource(ps, v, out)) {
            return false;
        }
    }
    if (!dstCount && dstMod)
        return ps->Fail("modifier without destination");
    if (v.major() >= 2)
        (*out)[at] |= (uint32_t)(out->size() - at - 1) << 24;
    return true;
}

// ---- disassembler ----

std::string RegisterName(uint32_t token, Version v) {
    uint32_t type = RegType(token), n = token & 0x7FF;
    char buf[32];
    switch (type) {
    case REG_TEMP: snprintf(buf, sizeof(buf), "r%u", n); break;
    case REG_INPUT: snprintf(buf, sizeof(buf), "v%u", n); break;
    case REG_CONST: snprintf(buf, sizeof(buf), "c%u", n); break;
    case REG_CONST2:
    case REG_CONST3:
    case REG_CONST4: snprintf(buf, sizeof(buf), "c%u", n + 2048 * (type - REG_CONST2 + 1)); break;
    case REG_ADDR: snprintf(buf, sizeof(buf), v.pixel() ? "t%u" : "a%u", n); break;
    case REG_RASTOUT:
        snprintf(buf, sizeof(buf), "%s", n == 0 ? "oPos" : n == 1 ? "oFog" : n == 2 ? "oPts" : "?");
        break;
    case REG_ATTROUT: snprintf(buf, sizeof(buf), "oD%u", n); break;
    case REG_TEXCRDOUT: snprintf(buf, sizeof(buf), v.major() >= 3 ? "o%u" : "oT%u", n); break;
    case REG_CONSTINT: snprintf(buf, sizeof(buf), "i%u", n); break;
    case REG_COLOROUT: snprintf(buf, sizeof(buf), "oC%u", n); break;
    case REG_DEPTHOUT: snprintf(buf, sizeof(buf), "oDepth"); break;
    case REG_SAMPLER: snprintf(buf, sizeof(buf), "s%u", n); break;
    case REG_CONSTBOOL: snprintf(buf, sizeof(buf), "b%u", n); break;
    case REG_LOOP: snprintf(buf, sizeof(buf), "aL"); break;
    case REG_MISCTYPE: snprintf(buf, sizeof(buf), n ? "vFace" : "vPos"); break;
    case REG_LABEL: snprintf(buf, sizeof(buf), "l%u", n); break;
    case REG_PREDICATE: snprintf(buf, sizeof(buf), "p%u", n); break;
    default: return "";
    }
    return buf;
}

std::string MaskText(uint32_t mask) {
    if (mask == 0xF)
        return "";
    std::string s = ".";
    for (int k = 0; k < 4; ++k)
        if (mask & (1u << k))
            s += COMPONENTS[k];
    return s;
}

std::string SwizzleText(uint32_t swizzle) {
    if (swizzle == 0xE4)
        return "";
    char c[4];
    for (int k = 0; k < 4; ++k)
        c[k] = COMPONENTS[(swizzle >> (2 * k)) & 3];
    int n = 4;
    while (n > 1 && c[n - 1] == c[n - 2])
        --n;
    std::string text = ".";
    text.append(c, n);
    return text;
}

struct Reader {
    const uint32_t* t;
    size_t count;
    size_t pos;
    Version v;
    std::string error;

    bool Next(uint32_t* token) {
        *token = 0;
        if (pos >= count)
            return Fail("stream ends inside an instruction");
        *token = t[pos++];
        return true;
    }
    bool Fail(const std::string& what) {
        if (error.empty())
            error = what + " at token " + std::to_string(pos);
        return false;
    }
};

bool DestText(Reader* r, std::string* s) {
    uint32_t token;
    if (!r->Next(&token))
        return false;
    std::string name = RegisterName(token, r->v);
    if (name.empty() || !(token & 0x80000000) || (token & 0x2000))
        return r->Fail("unreadable destination");
    *s += name + MaskText((token >> 16) & 0xF);
    return true;
}

bool SourceText(Reader* r, std::string* s) {
    uint32_t token;
    if (!r->Next(&token))
        return false;
    std::string name = RegisterName(token, r->v);
    if (name.empty() || !(token & 0x80000000))
        return r->Fail("unreadable source");
    uint32_t modifier = (token >> 24) & 0xF;
    if (modifier > 13)
        return r->Fail("unknown source modifier");
    if (modifier == 1 || modifier == 3 || modifier == 5 || modifier == 8 || modifier == 12)
        *s += "-";
    else if (modifier == 6)
        *s += "1-";
    else if (modifier == 13)
        *s += "!";
    if (token & 0x2000) {
        std::string address = "a0.x";
        if (r->v.major() >= 2) {
            uint32_t a;
            if (!r->Next(&a))
                return false;
            if (RegType(a) == REG_LOOP)
                address = "aL";
            else if (RegType(a) == REG_ADDR)
                address = std::string("a0.") + COMPONENTS[(a >> 16) & 3];
            else
                return r->Fail("unreadable address register");
        }
        uint32_t n = token & 0x7FF;
        std::string letter = name.substr(0, name.find_first_of("0123456789"));
        *s += letter + "[" + address + (n ? " + " + std::to_string(n) : std::string()) + "]";
    } else {
        *s += name;
    }
    *s += SRC_SUFFIXES[modifier];
    *s += SwizzleText((token >> 16) & 0xFF);
    return true;
}

std::string FloatText(uint32_t bits) {
    float f;
    memcpy(&f, &bits, 4);
    char buf[32];
    snprintf(buf, sizeof(buf), "%.9g", f);
    return buf;
}

bool Instruction(Reader* r, std::string* s) {
    uint32_t instr;
    if (!r->Next(&instr))
        return false;
    uint32_t opcode = instr & 0xFFFF;
    if (opcode == OP_END) {
        *s += "end";
        return true;
    }
    if (opcode == OP_COMMENT) {
        uint32_t length = (instr >> 16) & 0x7FFF;
        if (r->count - r->pos < length)
            return r->Fail("comment beyond the stream");
        r->pos += length;
        *s += "; comment of " + std::to_string(length) + " words";
        return true;
    }
    if (opcode == OP_DCL) {
        uint32_t usage;
        if (!r->Next(&usage))
            return false;
        uint32_t dst;
        if (r->pos >= r->count)
            return r->Fail("stream ends inside an instruction");
        dst = r->t[r->pos];
        *s += "dcl";
        if (RegType(dst) == REG_SAMPLER) {
            uint32_t type = (usage >> 27) & 0xF;
            if (type < 2 || type > 4)
                return r->Fail("unknown texture type");
            *s += std::string("_") + TEXTURE_TYPES[type];
        } else if (!(r->v.pixel() && r->v.major() < 3) || (usage & 0x7FFFFFFF)) {
            uint32_t u = usage & 0x1F, index = (usage >> 16) & 0xF;
            if (u >= sizeof(USAGES) / sizeof(USAGES[0]))
                return r->Fail("unknown usage");
            *s += std::string("_") + USAGES[u] + (index ? std::to_string(index) : std::string());
        }
        *s += " ";
        return DestText(r, s);
    }
    if (opcode == OP_DEF || opcode == OP_DEFI || opcode == OP_DEFB) {
        *s += opcode == OP_DEF ? "def " : opcode == OP_DEFI ? "defi " : "defb ";
        if (!DestText(r, s))
            return false;
        for (uint32_t k = 0; k < (opcode == OP_DEFB ? 1u : 4u); ++k) {
            uint32_t bits;
            if (!r->Next(&bits))
                return false;
            *s += ", ";
            *s += opcode == OP_DEF ? FloatText(bits)
                  : opcode == OP_DEFI ? std::to_string((int32_t)bits)
                                      : std::string(bits ? "true" : "false");
        }
        return true;
    }
    const OpInfo* op = nullptr;
    for (const OpInfo& o : OPS)
        if (o.opcode == opcode)
            op = &o;
    if (!op)
        return r->Fail("unknown opcode " + std::to_string(opcode));
    uint32_t control = (instr >> 16) & 0xFF;
    std::string name = op->name;
    if (opcode == 41 || opcode == 45 || opcode == 94) {
        if (control < 1 || control > 6)
            return r->Fail("unknown comparison");
        name += std::string("_") + COMPARISONS[control];
    } else if (opcode == OP_TEX) {
        if (r->v.pixel() && r->v.major() == 1 && r->v.minor() < 4)
            name = "tex";
        else if (control == 1)
            name = "texldp";
        else if (control == 2)
            name = "texldb";
    }
    uint32_t dstCount, srcCount;
    OperandCounts(*op, r->v, &dstCount, &srcCount);
    if (dstCount && r->pos < r->count) {
        uint32_t dst = r->t[r->pos];
        uint32_t mod = (dst >> 20) & 0xF, shift = (dst >> 24) & 0xF;
        if (mod & 1)
            name += "_sat";
        if (mod & 2)
            name += "_pp";
        if (mod & 4)
            name += "_centroid";
        if (shift && !SHIFTS[shift][0])
            return r->Fail("unknown result shift");
        name += SHIFTS[shift];
    }
    *s += name;
    size_t start = r->pos;
    for (uint32_t k = 0; k < dstCount + srcCount; ++k) {
        *s += k ? ", " : " ";
        if (!(k < dstCount ? DestText(r, s) : SourceText(r, s)))
            return false;
    }
    if (r->v.major() >= 2 && ((instr >> 24) & 0xF) != r->pos - start)
        return r->Fail("instruction length does not match its operands");
    return true;
}

}  // namespace

bool ShaderAssemble(const std::string& text, std::vector<uint32_t>* tokens, std::string* error) {
    tokens->clear();
    Version v;
    size_t lineStart = 0;
    int lineNumber = 0;
    while (lineStart <= text.size()) {
        size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string::npos)
            lineEnd = text.size();
        std::string line = text.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        ++lineNumber;
        size_t comment = std::min(line.find("//"), line.find(';'));
        if (comment != std::string::npos)
            line.resize(comment);
        Parser ps{line.c_str(), {}};
        ps.Skip();
        if (!*ps.p)
            continue;
        bool ok;
        if (!v.token) {
            ok = ParseVersion(ps.Word(), &v);
            if (ok)
                tokens->push_back(v.token);
            else
                ps.Fail("version expected");
        } else {
            ok = AssembleLine(&ps, v, tokens);
        }
        ps.Skip();
        if (ok && *ps.p)
            ok = ps.Fail("unexpected text");
        if (!ok) {
            *error = "line " + std::to_string(lineNumber) + ": " + ps.error;
            return false;
        }
    }
    if (!v.token) {
        *error = "no version";
        return false;
    }
    return true;
}

bool ShaderDisassemble(const uint32_t* tokens, size_t count, std::string* text, std::string* error) {
    text->clear();
    if (!count) {
        *error = "no version token";
        return false;
    }
    Reader r{tokens, count, 1, {}, {}};
    r.v.token = tokens[0];
    uint32_t kind = tokens[0] >> 16;
    if ((kind != 0xFFFE && kind != 0xFFFF) || r.v.major() > 3) {
        *error = "unknown version token";
        return false;
    }
    char buf[16];
    snprintf(buf, sizeof(buf), "%cs_%u_%u\n", kind == 0xFFFE ? 'v' : 'p', r.v.major(), r.v.minor());
    *text = buf;
    while (r.pos < count) {
        std::string line;
        if (!Instruction(&r, &line)) {
            *error = r.error;
            return false;
        }
        *text += line + "\n";
    }
    return true;
}

std::string ShaderDis(const std::vector<uint32_t>& tokens) {
    std::string text, error;
    if (!ShaderDisassemble(tokens.data(), tokens.size(), &text, &error))
        return "<invalid: " + error + ">";
    return text;
}
