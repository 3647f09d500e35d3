// Turns an outline font into glyph records (Engine/Gr/Fnt/FntGlyph.h): one record per code,
// coverage quantised to the record levels, the ink trimmed to its box within the cell. It
// writes the built-in glyph set as a source table and the fixture font files the tests use.
// Run by hand (see README in this folder); builds and tests only read what it wrote.
//
//   FntGen FONT_FILE TREE_ROOT

#include "Engine/Gr/Fnt/FntGlyph.h"
#include "Tests/Support/TestFontRecord.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

namespace {

struct Cell {
    uint32_t width;
    uint32_t height;
};

// The largest size whose ascent and descent fit the cell height; the baseline row.
bool SizeFor(FT_Face face, Cell cell, uint32_t* baseline) {
    for (uint32_t ppem = cell.height * 2; ppem > 0; --ppem) {
        if (FT_Set_Pixel_Sizes(face, 0, ppem))
            continue;
        long ascent = (face->size->metrics.ascender + 63) >> 6;
        long descent = (-face->size->metrics.descender + 63) >> 6;
        if (ascent + descent <= (long)cell.height) {
            *baseline = (uint32_t)ascent;
            return true;
        }
    }
    return false;
}

std::vector<uint8_t> EmptyRecord() {
    return TestFontRecordEncode(0, 1, 1, {0});
}

std::vector<uint8_t> RenderCode(FT_Face face, uint32_t code, Cell cell, uint32_t baseline) {
    if (!FT_Get_Char_Index(face, code) || FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL))
        return EmptyRecord();
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY)
        return EmptyRecord();
    // Levels of the glyph's pixels placed in the cell, columns from the bitmap's left edge.
    std::vector<uint8_t> cellLevels(cell.width * cell.height, 0);
    const long top = (long)baseline - face->glyph->bitmap_top;
    for (unsigned y = 0; y < bitmap.rows; ++y) {
        long row = top + (long)y;
        if (row < 0 || row >= (long)cell.height)
            continue;
        for (unsigned x = 0; x < bitmap.width && x < cell.width; ++x) {
            uint8_t coverage = bitmap.buffer[(long)y * bitmap.pitch + x];
            cellLevels[row * cell.width + x] = TestFontLevelOf(coverage);
        }
    }
    uint32_t x0 = cell.width, x1 = 0, y0 = cell.height, y1 = 0;
    for (uint32_t y = 0; y < cell.height; ++y)
        for (uint32_t x = 0; x < cell.width; ++x)
            if (cellLevels[y * cell.width + x]) {
                x0 = x < x0 ? x : x0;
                x1 = x > x1 ? x : x1;
                y0 = y < y0 ? y : y0;
                y1 = y > y1 ? y : y1;
            }
    if (x0 > x1)
        return EmptyRecord();
    uint32_t width = x1 - x0 + 1, height = y1 - y0 + 1;
    std::vector<uint8_t> levels;
    for (uint32_t y = y0; y <= y1; ++y)
        for (uint32_t x = x0; x <= x1; ++x)
            levels.push_back(cellLevels[y * cell.width + x]);
    return TestFontRecordEncode(y0, width, height, levels);
}

bool RenderRange(FT_Face face, uint32_t first, uint32_t term, Cell cell, std::vector<uint8_t>* out) {
    uint32_t baseline;
    if (!SizeFor(face, cell, &baseline)) {
        fprintf(stderr, "no size of the font fits a cell %u x %u\n", cell.width, cell.height);
        return false;
    }
    for (uint32_t code = first; code < term; ++code) {
        std::vector<uint8_t> record = RenderCode(face, code, cell, baseline);
        FntGlyphHeader header;
        const uint8_t* end = nullptr;
        if (!FntGlyphCheck(record.data(), record.data() + record.size(), &header, &end) ||
            end != record.data() + record.size()) {
            fprintf(stderr, "the record of 0x%x does not decode\n", code);
            return false;
        }
        out->insert(out->end(), record.begin(), record.end());
    }
    return true;
}

bool WriteFile(const std::string& path, const std::string& text) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f || fwrite(text.data(), 1, text.size(), f) != text.size() || fclose(f)) {
        fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    printf("%s: %zu bytes\n", path.c_str(), text.size());
    return true;
}

std::string SourceTable(const std::vector<uint8_t>& bytes) {
    std::string s =
        "// Written by tools/fontgen from DejaVu Sans (fonts-dejavu-core): the built-in glyph set.\n"
        "// Do not edit; run the tool again instead.\n\n"
        "#include \"Engine/Gr/Fnt/FntDefaultSet.h\"\n\n"
        "const uint8_t FNT_DEFAULT_SET[] = {";
    char hex[8];
    for (size_t i = 0; i < bytes.size(); ++i) {
        s += i % 16 ? " " : "\n    ";
        snprintf(hex, sizeof(hex), "0x%02x,", bytes[i]);
        s += hex;
    }
    s += "\n};\nconst uint32_t FNT_DEFAULT_SET_BYTES = sizeof(FNT_DEFAULT_SET);\n";
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s FONT_FILE TREE_ROOT\n", argv[0]);
        return 2;
    }
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) || FT_New_Face(library, argv[1], 0, &face)) {
        fprintf(stderr, "cannot open %s\n", argv[1]);
        return 2;
    }
    const std::string fnt = std::string(argv[2]) + "/Engine/Gr/Fnt/";

    std::vector<uint8_t> defaultSet;
    if (!RenderRange(face, 33, 127, Cell{18, 21}, &defaultSet) ||
        !WriteFile(fnt + "FntDefaultSet.cpp", SourceTable(defaultSet)))
        return 1;

    // Latin ranges at a few of the interface's cell sizes.
    const Cell cells[] = {{16, 14}, {22, 21}, {33, 33}};
    const uint32_t ranges[][2] = {{0x21, 0x7F}, {0xA1, 0xFF}, {0x100, 0x180}};
    for (const Cell& cell : cells)
        for (const auto& range : ranges) {
            std::vector<uint8_t> data;
            if (!RenderRange(face, range[0], range[1], cell, &data))
                return 1;
            char name[64];
            snprintf(name, sizeof(name), "TestData/Latin%ux%u_%04X.fnt", cell.width, cell.height, range[0]);
            if (!WriteFile(fnt + name, std::string(data.begin(), data.end())))
                return 1;
        }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return 0;
}
