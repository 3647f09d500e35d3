#pragma once
// An assembler and disassembler of Direct3D shader bytecode (vertex shaders 1.1 to 3.0, pixel
// shaders 1.x to 3.0 as far as the tests need), so that expected token streams in tests read
// as shader text:
//     vs_1_1
//     dcl_position v0
//     m4x4 oPos, v0, c0
// One instruction a line; "//" and ";" start a comment. Sources take "-", "1-" or "!" in
// front, "_bias", "_bx2", "_x2", "_dz", "_dw" or "_abs" behind the register and a swizzle of
// one to four components (the last repeats); relative addressing is written c[a0.x + 53].
// The disassembler writes the same form, with defaults left out, so that its text assembles
// back into the same tokens.

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

// false, with the line and reason in *error, for text it does not understand.
bool ShaderAssemble(const std::string& text, std::vector<uint32_t>* tokens, std::string* error);
// For expected streams: a text that does not assemble fails the running test.
std::vector<uint32_t> ShaderAsm(const std::string& text);

// false, with the reason in *error, for a stream it cannot read.
bool ShaderDisassemble(const uint32_t* tokens, size_t count, std::string* text, std::string* error);
// For comparisons: the text, or "<invalid: reason>".
std::string ShaderDis(const std::vector<uint32_t>& tokens);
