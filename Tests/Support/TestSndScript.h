#pragma once
// A small assembler of sound-script programs, written from the instruction table: the fixture
// programs of the script tests, fuzz seeds and benchmark, and their script files.
//
// Source: instructions separated by new lines or ';', each a mnemonic (the opcode's name
// without its SND_SCRIPT_OP_ prefix) and, for PUSHVAR, STOREVAR, PUSH, JZ, JNZ and JMP, one
// operand: a number (decimal, 0x hex, negative) or, for jumps, a label. "name:" defines a
// label at the next instruction. An unknown mnemonic or label fails the test.

#include <string>
#include <vector>

std::string TestSndScriptAssemble(const std::string& source);
// A script file: the type-8 container of the names (UTF-16, each ended by 0) and the code.
std::string TestSndScriptFileOfCode(const std::string& code, const std::vector<std::u16string>& names);
std::string TestSndScriptFile(const std::string& source, const std::vector<std::u16string>& names = {});
