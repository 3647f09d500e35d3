#include "Tests/Support/TestSndScript.h"

#include "Base/Rtl/Handle.h"
#include "Base/Services/Riff.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <stdint.h>
#include <stdlib.h>

namespace {

// The instruction table: mnemonic, opcode, operand bytes.
struct Instruction {
    const char* name;
    uint8_t op;
    unsigned operand;
};
const Instruction INSTRUCTIONS[] = {
    {"PUSHVAR", 0, 1},       {"STOREVAR", 1, 1},     {"PUSH", 2, 4},          {"POP", 3, 0},
    {"ADD", 4, 0},           {"SUB", 5, 0},          {"LESS", 6, 0},          {"JZ", 7, 2},
    {"JNZ", 8, 2},           {"JMP", 9, 2},          {"END", 10, 0},          {"WAIT", 11, 0},
    {"RANDOM", 12, 0},       {"PLAY", 13, 0},        {"PAN", 14, 0},          {"VOLUME", 15, 0},
    {"PITCH", 16, 0},        {"POSITIONED", 17, 0},  {"DROP", 18, 0},         {"LOOP", 19, 0},
    {"VOLUMEKEY", 20, 0},    {"PANKEY", 21, 0},      {"PITCHKEY", 22, 0},     {"VOLUMEDB", 23, 0},
    {"CATEGORY", 24, 0},     {"GETMUSICMODE", 25, 0}, {"MUSIC", 26, 0},       {"WAITCHILDREN", 27, 0},
    {"EQUAL", 28, 0},        {"REVERB", 29, 0},      {"MUSICPLAYING", 30, 0}, {"MUSICSTOP", 31, 0},
    {"SETMUSICMODE", 32, 0}, {"PUSHPRIORITY", 33, 0}, {"GETVARIANT", 34, 0},  {"TESTVARIANT", 35, 0},
    {"METER", 36, 0},        {"CALLBACK", 37, 0},    {"MUSICFADE", 38, 0},    {"RANDOMOTHER", 39, 0},
    {"NOTEQUAL", 40, 0},     {"FADETYPE", 41, 0},    {"FADEOCCLUSION", 42, 0}, {"DISTANCE", 43, 0},
    {"SETLOCAL", 44, 0},     {"GETLOCAL", 45, 0},    {"SETGLOBAL", 46, 0},    {"GETGLOBAL", 47, 0},
};

const Instruction* Find(const std::string& name) {
    for (const Instruction& i : INSTRUCTIONS)
        if (name == i.name)
            return &i;
    return nullptr;
}

std::vector<std::vector<std::string>> Split(const std::string& source) {
    std::vector<std::vector<std::string>> lines;
    std::string line;
    std::istringstream in(source);
    while (std::getline(in, line)) {
        std::istringstream parts(line);
        std::string statement;
        while (std::getline(parts, statement, ';')) {
            std::istringstream words(statement);
            std::vector<std::string> tokens;
            for (std::string word; words >> word;) {
                // A label stands alone, before the instruction it names.
                if (word.back() == ':' && tokens.empty())
                    lines.push_back({word});
                else
                    tokens.push_back(word);
            }
            if (!tokens.empty())
                lines.push_back(tokens);
        }
    }
    return lines;
}

}  // namespace

std::string TestSndScriptAssemble(const std::string& source) {
    std::vector<std::vector<std::string>> lines = Split(source);
    // First pass: where every label stands.
    std::map<std::string, uint32_t> labels;
    uint32_t offset = 0;
    for (const std::vector<std::string>& tokens : lines) {
        if (tokens[0].back() == ':') {
            labels[tokens[0].substr(0, tokens[0].size() - 1)] = offset;
            continue;
        }
        if (const Instruction* i = Find(tokens[0]))
            offset += 1 + i->operand;
    }
    std::string code;
    for (const std::vector<std::string>& tokens : lines) {
        if (tokens[0].back() == ':')
            continue;
        const Instruction* i = Find(tokens[0]);
        if (!i) {
            ADD_FAILURE() << "unknown instruction " << tokens[0];
            continue;
        }
        code += (char)i->op;
        if (!i->operand)
            continue;
        if (tokens.size() < 2) {
            ADD_FAILURE() << tokens[0] << " needs an operand";
            continue;
        }
        uint32_t value = 0;
        if (labels.count(tokens[1]))
            value = labels[tokens[1]];
        else {
            char* end = nullptr;
            value = (uint32_t)strtoll(tokens[1].c_str(), &end, 0);
            if (*end)
                ADD_FAILURE() << "unknown label " << tokens[1];
        }
        for (unsigned k = 0; k < i->operand; ++k)
            code += (char)(value >> (8 * k));
    }
    return code;
}

std::string TestSndScriptFileOfCode(const std::string& code, const std::vector<std::u16string>& names) {
    std::string table;
    for (const std::u16string& name : names)
        for (size_t k = 0; k <= name.size(); ++k) {
            char16_t c = k < name.size() ? name[k] : 0;
            table += (char)(c & 0xFF);
            table += (char)(c >> 8);
        }
    HRiff riff = RiffCreate(8);
    for (const auto& [id, bytes] : {std::pair<uint32_t, const std::string&>{1, table}, {2, code}}) {
        TArray<uint8_t>* out = RiffWriteChunkBegin(riff, id);
        out->Add((const uint8_t*)bytes.data(), (unsigned)bytes.size());
        RiffWriteChunkEnd(riff, id);
    }
    TArray<uint8_t> file;
    RiffSave(riff, &file);
    HandleClose(riff);
    return std::string((const char*)file.Ptr(), file.Count());
}

std::string TestSndScriptFile(const std::string& source, const std::vector<std::u16string>& names) {
    return TestSndScriptFileOfCode(TestSndScriptAssemble(source), names);
}
