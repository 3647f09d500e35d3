#pragma once
// String files for the text tests: a writer that lays records out as the file server sends
// them (packed, UTF-16 or enciphered, and malformed ones on request), and a loader that
// serves such files from memory in place of the data archive, with files that are missing
// or slow to read.

#include "Engine/Text/TextFileLoader.h"

#include <map>
#include <stdint.h>
#include <string>
#include <vector>

class CTestTextFileWriter {
public:
    // Packed codes of the narrowest width the text needs; key 0 stores it plain.
    void AddPacked(const std::u16string& text, uint64_t key = 0);
    void AddUtf16(const std::u16string& text, uint64_t key = 0);
    // A record of exactly the header: the empty text.
    void AddEmpty();
    // A record whose header fields and payload are given as stored.
    void AddRaw(uint16_t bytes, uint16_t charBase, uint8_t bitsPerChar, const std::vector<uint8_t>& payload);

    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    unsigned RecordCount() const { return m_records; }

private:
    void AddRecord(uint16_t charBase, uint8_t bitsPerChar, std::vector<uint8_t> payload, uint64_t key);

    std::vector<uint8_t> m_bytes;
    unsigned m_records = 0;
};

// The archive path of a data-archive file id, as the string-file tables hold them.
std::u16string TestArchivePath(uint32_t fileId);

class CTestTextFileLoader : public CTextFileLoader {
public:
    struct File {
        std::vector<uint8_t> bytes;
        bool present = true;         // false: it cannot be opened yet
        unsigned pollsUntilRead = 0;  // IsReadDone answers false this many times
    };

    File& AddFile(const std::u16string& path, std::vector<uint8_t> bytes);
    File* FindFile(const std::u16string& path);

    unsigned m_opens = 0;
    unsigned m_openFailures = 0;
    unsigned m_reads = 0;
    int m_openNow = 0;      // opened and not closed
    int m_dataHeldNow = 0;  // read and not released

    uint32_t GetArchiveFileId(const char16_t* path) override;
    void* Open(const char16_t* path) override;
    bool IsReadDone(void* file) override;
    const uint8_t* ReadAll(void* file, unsigned* bytes) override;
    void ReleaseData(void* file, const uint8_t* data) override;
    void Close(void* file) override;

private:
    std::map<std::u16string, File> m_files;
};
