#pragma once
// The cinematic script's statement table: for each statement id the arguments that follow it
// in the script bytes, in order, with where each goes in the parsed statement record and how
// it is read. The table is data; the parser walks it.

#include <stdint.h>

constexpr unsigned CINE_STATEMENTS = 95;

// How an argument is stored in the bytes.
enum : uint8_t {
    CINE_KIND_U8 = 1,
    CINE_KIND_U16 = 2,
    CINE_KIND_U32 = 3,
    CINE_KIND_STR = 4,  // UTF-16, 0-terminated, at any byte position
};

// Where an argument goes in the statement record, and its conversion.
enum : uint8_t {
    CINE_TARGET_STATEMENT = 0,
    CINE_TARGET_TRACK = 1,
    CINE_TARGET_TIME = 2,        // milliseconds to seconds
    CINE_TARGET_A1_FLOAT = 7,    // unsigned to float
    CINE_TARGET_A2_ANGLE16 = 8,  // degrees, sign-extended from 16 bits, to radians
    CINE_TARGET_A3_ANGLE8 = 9,
    CINE_TARGET_A4 = 10,
    CINE_TARGET_A1_ANGLE8 = 11,
    CINE_TARGET_A2 = 12,
    CINE_TARGET_A2_B = 13,
    CINE_TARGET_A1 = 14,
    CINE_TARGET_A3 = 15,
    CINE_TARGET_A1_B = 16,
    CINE_TARGET_A2_C = 17,
    CINE_TARGET_A3_B = 18,
    CINE_TARGET_A1_C = 19,
    CINE_TARGET_A2_INT = 20,  // signed 32 bits to float
    CINE_TARGET_A3_INT = 21,
    CINE_TARGET_A4_INT = 22,
    CINE_TARGET_GROUP = 23,  // present only when the script's header byte is not 0
};

struct CineArgDef {
    uint8_t target;
    uint8_t kind;
};

struct CineStatementDef {
    const CineArgDef* args;
    unsigned count;
};

// The entry of a statement id, or null for an id without one; an id of CINE_STATEMENTS or
// more stops the program (the parser checks it first).
const CineStatementDef* CinematicStatementGetDef(unsigned statement);
