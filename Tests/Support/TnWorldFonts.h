#pragma once
// The generated world's font files and licence agreement texts: the files the program's font
// and licence tables name, which the game's own data would supply (not part of this tree).
// Test data, not game data.

#include "Tests/Support/TnWorldFiles.h"

#include <string>
#include <vector>

// The character ranges that get glyphs: Basic Latin, Latin-1 and Latin Extended-A, the first
// three of the font table's ranges, the ones the committed fixture fonts cover.
constexpr unsigned TN_WORLD_FONT_RANGES = 3;
// The next two ranges (Greek and Cyrillic, punctuation and symbols), which no fixture covers,
// get generated stand-in glyphs in language 0's rows: every code an outlined box in the row's
// own cell, so a text that uses one shows where a glyph is missing instead of failing its range.
constexpr unsigned TN_WORLD_FONT_BOX_RANGES_END = 5;
// The fixture fonts' cells (width, height), made from DejaVu Sans (tools/fontgen), one file
// per range, "Latin<width>x<height>_<first code, 4 hex digits>.fnt".
struct TnWorldFontCell {
    unsigned width;
    unsigned height;
};
constexpr TnWorldFontCell TN_WORLD_FONT_CELLS[] = {{16, 14}, {22, 21}, {33, 33}};

// The fixture cell a font row of the given cell height is served: the tallest not taller,
// else the smallest (the loader draws in the row's own cell, so a taller glyph is cut).
TnWorldFontCell TnWorldFontCellFor(unsigned cellHeight);

// A file for every font table file of the first ranges, of every row, that the table leaves
// to the data: the fixture font of that range at the row's cell, or the boxes. False, with
// *error, when a fixture cannot be read from folder.
// The boxes' glyph records: count of them, for a cell cellHeight pixels high.
std::string TnWorldFontBoxes(unsigned cellHeight, unsigned count);

bool TnWorldAddFonts(const std::string& folder, std::vector<TnWorldFile>* files, std::string* error);

// Every licence agreement file the licence table names: a UTF-16 text with its mark, a plain
// generated agreement that says it is test data, and which file it is.
void TnWorldAddLicences(std::vector<TnWorldFile>* files);
