#pragma once
// Composite data files written field by field: the race count, the lists of every race,
// profession and type, then the records, each a header and the file ids of its set slot bits.

#include <stdint.h>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

struct TestCompositeRecord {
    uint32_t type = 0, profession = 0;
    uint32_t flags = 0;  // header bits 11 to 17 (slot bits come from the files)
    // {slot, file id}: each sets its slot bit; written in slot order.
    std::map<unsigned, uint32_t> files;

    uint32_t Header() const;
};

struct TestCompositeData {
    unsigned races = 1;
    // {race, profession, type} -> ids; every other list is empty.
    std::map<std::tuple<unsigned, unsigned, unsigned>, std::vector<uint16_t>> lists;
    // Record 0 is written first as an empty header.
    std::vector<TestCompositeRecord> records;
    std::string trailing;  // appended as it stands

    // The id the next added record gets.
    uint16_t Add(const TestCompositeRecord& record) {
        records.push_back(record);
        return (uint16_t)records.size();
    }
    std::string Bytes() const;
};

// Writes the bytes as the file id in the default archive; false when it cannot.
bool TestCompositeWriteArchive(uint32_t fileId, const std::string& bytes);
