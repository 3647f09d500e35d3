#pragma once
// The table-driven command-line parser. A definition table names the switches ("-name" or
// "/name", five value types) and the unnamed positional arguments; a parse stores each
// argument's value and reports bad input through the caller's callback. A token "@path"
// continues the command line in a response file (UTF-16, or UTF-8 without a mark).

#include <stdint.h>

struct HandleRec;
typedef HandleRec* HCmdParser;

// Definition type word: positional kind in bits 0-7, value type in bits 8-15.
enum : uint32_t {
    CMD_ARG_SWITCH = 0,             // named
    CMD_ARG_OPTIONAL = 1,           // any other non-zero kind but 2 is optional
    CMD_ARG_REQUIRED = 2,
    CMD_ARG_KIND_MASK = 0xFF,

    CMD_TYPE_FLAG = 0x000,
    CMD_TYPE_FLOAT = 0x100,
    CMD_TYPE_INT = 0x200,
    CMD_TYPE_STRING = 0x300,
    CMD_TYPE_UNSIGNED = 0x400,
    CMD_TYPE_MASK = 0xFF00,

    CMD_FLAG_DEFAULT_ON = 1u << 17,  // a flag that is on unless given
    CMD_FLAG_EXACT_CASE = 1u << 24,  // the name's case must match; otherwise A-Z fold
};

struct CmdArgDef {
    uint32_t flags;        // kind, type and CMD_FLAG_*
    const char16_t* name;  // switches only
    uint32_t id;           // the caller's, to read the value back
};

// Error codes and their messages.
enum : unsigned {
    CMD_ERROR_INVALID_ARGUMENT = 0,  // "Invalid argument: %s"
    CMD_ERROR_INVALID_FILE = 1,      // "Invalid file: %s" (ends the parse)
    CMD_ERROR_INVALID_VALUE = 2,     // "Argument %s invalid value: %s"
    CMD_ERROR_TOO_FEW = 3,           // "Too few arguments"
    CMD_ERROR_TOO_MANY = 4,          // "Too many arguments: %s" (ends the parse)
};

// Response files may name further response files this deep; a deeper one is an invalid file.
constexpr unsigned CMD_RESPONSE_FILE_DEPTH = 16;

// A token no positional slot takes: true accepts it.
typedef bool (*CmdExtraArgProc)(const char16_t* token, void* userData);
// argument and value may be null where the message has no place for them.
typedef void (*CmdErrorProc)(const char16_t* message, unsigned code, const char16_t* argument,
                             const char16_t* value, void* userData);

HCmdParser CmdParserCreate(const CmdArgDef* defs, unsigned count);
// commandLine null: the process's own arguments after the program name, each one token as
// the system split them. False when the parse failed or required arguments are missing.
bool CmdParserParse(HCmdParser parser, CmdExtraArgProc extraArgHandler, CmdErrorProc errorCallback,
                    const char16_t* commandLine, void* userData);
// A flag (0 or 1), a number, or a float's bits. Strings do not fit 32 bits here: read them
// with CmdParserGetString, which the parser owns.
uint32_t CmdParserGetValue(HCmdParser parser, uint32_t id);
const char16_t* CmdParserGetString(HCmdParser parser, uint32_t id);
// Marks id's value as a secret, before the parse. A parse of the process's arguments then first
// overwrites every value given for it there, with the unquoted words that follow such a value
// and that no positional slot takes (taken for more of it), and leaves them and each argument
// that named the switch out of a relaunch (Base/Os/Linux/Exe/OsArgs.h); the parse reads its own
// copy, and a later parse of the process's arguments reads the overwritten text. No message of
// any parse shows those texts: "(hidden)" stands in their place.
void CmdParserSetSecret(HCmdParser parser, uint32_t id);
void CmdParserClose(HCmdParser parser);
