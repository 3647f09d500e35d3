#pragma once
// What every constant table shares. The tables are read-only arrays of fixed-size records,
// read through accessors that stop the program on an index out of range. They are written
// at build time from the data files of Client/Const/Data by Client/Const/ConstGen.py, which
// checks every table first. Values the real game data has not supplied yet are
// placeholders: the tables record which of their rows hold one, and placeholder files have
// ids of their own that no real file has, so no download ever takes them for real data.

#include <stddef.h>
#include <stdint.h>

#include "Client/Const/Gen/ConstTables.h"

// The element count of an array, under the name the accessors' assertion texts use.
template <class T, size_t N>
constexpr size_t arrsize(const T (&)[N]) {
    return N;
}

// Text id of no text: the number of string ids.
constexpr uint32_t CONST_TEXT_NONE = 100298;

// table: CONST_TABLE_*; row: the table's row, or its element for a plain list, or 0 for a
// bit set.
bool ConstIsPlaceholder(unsigned table, unsigned row);
bool ConstTableHasPlaceholders(unsigned table);

bool ConstFileIdIsPlaceholder(uint32_t fileId);
// An archive path (two units from 0x100 up, then 0) of a placeholder file; false for any
// other path and for null.
bool ConstPathIsPlaceholder(const char16_t* path);
