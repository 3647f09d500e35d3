#pragma once
// Archive files written by hand, for tests and fuzz targets that need tables the archive
// itself never writes: a header, stream blocks, directories and MFTs laid out in 512-byte
// blocks, with every CRC computed from what the caller put in the table.

#include "Base/Rtl/Crc.h"
#include "Base/Rtl/Exe/ExeArchive.h"

#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>

struct TestArchiveEntry {
    uint64_t offset;
    uint32_t size;
    uint16_t extraBytes;
    uint8_t flags;
    uint8_t stream;
    uint32_t nextStream;
    uint32_t crc;
};
static_assert(sizeof(TestArchiveEntry) == ARCHIVE_ENTRY_BYTES);

struct TestArchiveDirRecord {
    uint32_t fileId;
    uint32_t index;
};

class TestArchiveImage {
public:
    std::string bytes;
    // The table the next Commit writes; entries 0-15 are the fixed and reserved ones.
    std::vector<TestArchiveEntry> entries;
    std::vector<TestArchiveDirRecord> dir;
    uint32_t headerFlags = 0;

    TestArchiveImage() : bytes(ARCHIVE_BLOCK_SIZE, '\0'), entries(INDEX_FIRST_FILE) {
        for (uint32_t i = INDEX_HEADER; i <= INDEX_MFT; ++i)
            entries[i].flags = FLAG_ENTRY_USED | FLAG_FIRST_STREAM;
        entries[INDEX_HEADER].size = ARCHIVE_HEADER_BYTES;
    }

    // Appends data in blocks of their own; returns where they start.
    uint64_t AddBlocks(const std::string& data) {
        uint64_t offset = bytes.size();
        bytes += data;
        bytes.resize((bytes.size() + ARCHIVE_BLOCK_SIZE - 1) / ARCHIVE_BLOCK_SIZE * ARCHIVE_BLOCK_SIZE, '\0');
        return offset;
    }

    // A used stream entry holding stored (the last extraBytes of which are its trailer).
    // With first 0 it starts a new file named fileId; otherwise it is linked after first.
    uint32_t AddStream(uint32_t first, uint32_t fileId, unsigned stream, const std::string& stored,
                       uint16_t extraBytes = 0) {
        TestArchiveEntry e = {};
        if (!stored.empty())
            e.offset = AddBlocks(stored);
        e.size = (uint32_t)stored.size();
        e.extraBytes = extraBytes;
        e.flags = FLAG_ENTRY_USED | (first ? 0 : FLAG_FIRST_STREAM);
        e.stream = (uint8_t)stream;
        e.crc = stored.empty() ? 0 : CrcCompute(0, stored.data(), stored.size());
        uint32_t index = (uint32_t)entries.size();
        entries.push_back(e);
        if (first) {
            entries[index].nextStream = entries[first].nextStream;
            entries[first].nextStream = index;
        } else {
            dir.push_back({fileId, index});
        }
        return index;
    }

    // Writes the directory and the MFT of the table as they stand, and points the header
    // at them unless told otherwise.
    void Commit(uint32_t generation, bool pointHeader = true) {
        std::string dirBytes((const char*)dir.data(), dir.size() * sizeof(TestArchiveDirRecord));
        TestArchiveEntry& d = entries[INDEX_DIRECTORY];
        d.offset = dirBytes.empty() ? 0 : AddBlocks(dirBytes);
        d.size = (uint32_t)dirBytes.size();
        d.crc = dirBytes.empty() ? 0 : CrcCompute(0, dirBytes.data(), dirBytes.size());
        uint32_t descriptor[6] = {0x1A74664D, generation, 0, (uint32_t)entries.size(), 0, 0};
        memcpy(&entries[INDEX_DESCRIPTOR], descriptor, sizeof(descriptor));
        TestArchiveEntry& m = entries[INDEX_MFT];
        m.offset = bytes.size();
        m.size = (uint32_t)(entries.size() * ARCHIVE_ENTRY_BYTES);
        m.crc = MftCrc(entries.data(), m.size);
        AddBlocks(std::string((const char*)entries.data(), m.size));
        if (pointHeader)
            WriteHeader(m.offset, m.size);
    }

    void WriteHeader(uint64_t mftOffset, uint32_t mftSize) {
        uint8_t h[ARCHIVE_HEADER_BYTES] = {0x33, 'M', 'G', 0x1A};
        uint32_t fields[2] = {ARCHIVE_HEADER_BYTES, ARCHIVE_BLOCK_SIZE};
        memcpy(h + 4, fields, 8);
        uint32_t crc = CrcCompute(0, h, 12);
        memcpy(h + 12, &crc, 4);
        memcpy(h + 16, &mftOffset, 8);
        memcpy(h + 24, &mftSize, 4);
        memcpy(h + 28, &headerFlags, 4);
        bytes.replace(0, sizeof(h), (const char*)h, sizeof(h));
    }

    bool Save(const std::string& path) const {
        FILE* out = fopen(path.c_str(), "wb");
        if (!out)
            return false;
        bool good = fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
        return fclose(out) == 0 && good;
    }

    // The CRC of an MFT of size bytes, its own entry left out.
    static uint32_t MftCrc(const void* mft, uint32_t size) {
        const uint8_t* p = (const uint8_t*)mft;
        uint32_t crc = CrcCompute(0, p, INDEX_MFT * ARCHIVE_ENTRY_BYTES);
        uint32_t rest = (INDEX_MFT + 1) * ARCHIVE_ENTRY_BYTES;
        return CrcCompute(crc, p + rest, size - rest);
    }
};
