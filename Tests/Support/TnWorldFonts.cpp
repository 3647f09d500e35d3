#include "Tests/Support/TnWorldFonts.h"

#include "Base/Rtl/File.h"
#include "Client/Const/Const.h"
#include "Client/Const/Programmer/ConstEula.h"
#include "Client/Const/Programmer/ConstFont.h"
#include "Tests/Support/TestFontRecord.h"
#include "Tests/Support/TnWorldData.h"

#include <stdio.h>

#include <fstream>
#include <iterator>
#include <set>

TnWorldFontCell TnWorldFontCellFor(unsigned cellHeight) {
    TnWorldFontCell best = TN_WORLD_FONT_CELLS[0];
    for (const TnWorldFontCell& cell : TN_WORLD_FONT_CELLS)
        if (cell.height <= cellHeight && cell.height > best.height)
            best = cell;
    return best;
}

static bool ReadFixture(const std::string& folder, TnWorldFontCell cell, uint32_t firstChar, std::string* bytes,
                        std::string* error) {
    char name[64];
    snprintf(name, sizeof(name), "/Latin%ux%u_%04X.fnt", cell.width, cell.height, (unsigned)firstChar);
    std::ifstream in(folder + name, std::ios::binary);
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
        *error = "the fixture font " + folder + name + " cannot be read";
        return false;
    }
    if (bytes->empty()) {
        *error = "the fixture font " + folder + name + " is missing or empty";
        return false;
    }
    return true;
}

std::string TnWorldFontBoxes(unsigned cellHeight, unsigned count) {
    uint32_t height = cellHeight * 2 / 3 < 3 ? 3 : cellHeight * 2 / 3;
    uint32_t width = cellHeight / 2 < 3 ? 3 : cellHeight / 2;
    uint32_t top = cellHeight > height ? (cellHeight - height) / 2 : 0;
    std::vector<uint8_t> levels(width * height, 0);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            if (y == 0 || y == height - 1 || x == 0 || x == width - 1)
                levels[y * width + x] = 15;
    std::vector<uint8_t> record = TestFontRecordEncode(top, width, height, levels);
    std::string bytes;
    for (unsigned i = 0; i < count; ++i)
        bytes.append(record.begin(), record.end());
    return bytes;
}

bool TnWorldAddFonts(const std::string& folder, std::vector<TnWorldFile>* files, std::string* error) {
    const ConstCharRange* ranges = ConstFontGetCharRanges();
    std::set<uint32_t> served;
    for (unsigned i = 0; i < CONST_FONTS; ++i) {
        const ConstFontData* row = ConstFontGet(i);
        TnWorldFontCell cell = TnWorldFontCellFor(row->size);
        for (unsigned r = 0; r < TN_WORLD_FONT_BOX_RANGES_END; ++r) {
            // Only what the data would supply: a file the table names itself is left alone.
            if (!ConstPathIsPlaceholder(row->files[r]))
                continue;
            // The boxes only where the world's texts are: language 0's rows.
            if (r >= TN_WORLD_FONT_RANGES && row->language != 0)
                continue;
            uint32_t fileId = ExtractArchiveFileId(row->files[r], nullptr);
            if (!served.insert(fileId).second)
                continue;
            std::string bytes;
            if (r >= TN_WORLD_FONT_RANGES)
                bytes = TnWorldFontBoxes(row->size, ranges[r].end - ranges[r].first);
            else if (!ReadFixture(folder, cell, ranges[r].first, &bytes, error))
                return false;
            files->push_back({fileId, std::move(bytes), {}, "font"});
        }
    }
    return true;
}


void TnWorldAddLicences(std::vector<TnWorldFile>* files) {
    std::set<uint32_t> served;
    for (unsigned t = 0; t < CONST_EULA_TERRITORIES; ++t) {
        const ConstEulaData* row = ConstEulaGet(t);
        for (unsigned language = 0; language < CONST_EULA_LANGUAGES; ++language) {
            const char16_t* path = row->files[language];
            if (!path)
                continue;
            uint32_t fileId = ExtractArchiveFileId(path, nullptr);
            if (!fileId || !served.insert(fileId).second)
                continue;
            std::string text = "Licence agreement (generated test data)\n\n"
                               "This text stands in for the licence agreement of the stand-in servers' test\n"
                               "account. It is not an agreement and binds no one.\n\n"
                               "File " + std::to_string(fileId) + ", first named for territory " +
                               std::to_string(t) + ", language " + std::to_string(language) + ".\n";
            files->push_back({fileId, TnWorldUtf16Text(text), {}, "licence"});
        }
    }
}
