#include "Tests/Support/TestTextFiles.h"

#include "Base/Crypt/CptApi.h"
#include "Engine/Text/TextFile.h"

#include <algorithm>
#include <gtest/gtest.h>

// Archive paths: two characters from 0x100 up naming the file id.
constexpr char16_t ARCHIVE_CHAR_FIRST = 0x100;
constexpr uint32_t ARCHIVE_CHAR_RANGE = 65280;

static void Encipher(std::vector<uint8_t>* payload, uint64_t key) {
    uint8_t keyBytes[8];
    for (unsigned i = 0; i < 8; ++i)
        keyBytes[i] = (uint8_t)(key >> (8 * i));
    TArray<uint8_t> material;
    CryptKeyDerive(CRYPT_ALGORITHM_RC4, sizeof(keyBytes), keyBytes, &material);
    HCryptKey cipher = CryptKeyCreate(CRYPT_ALGORITHM_RC4, material.Count(), material.Ptr());
    TArray<uint8_t> out;
    CryptKeyCipher(cipher, &out, (unsigned)payload->size(), payload->data());
    CryptKeyClose(cipher);
    payload->assign(out.Ptr(), out.Ptr() + out.Count());
}

void CTestTextFileWriter::AddRaw(uint16_t bytes, uint16_t charBase, uint8_t bitsPerChar,
                                 const std::vector<uint8_t>& payload) {
    const uint8_t header[sizeof(StringHeader)] = {
        (uint8_t)bytes, (uint8_t)(bytes >> 8), (uint8_t)charBase, (uint8_t)(charBase >> 8), bitsPerChar, 0,
    };
    m_bytes.insert(m_bytes.end(), header, header + sizeof(header));
    m_bytes.insert(m_bytes.end(), payload.begin(), payload.end());
    ++m_records;
}

void CTestTextFileWriter::AddRecord(uint16_t charBase, uint8_t bitsPerChar, std::vector<uint8_t> payload,
                                    uint64_t key) {
    if (key)
        Encipher(&payload, key);
    ASSERT_LE(payload.size() + sizeof(StringHeader), 0xFFFFu);
    AddRaw((uint16_t)(payload.size() + sizeof(StringHeader)), charBase, bitsPerChar, payload);
}

void CTestTextFileWriter::AddEmpty() {
    AddRaw(sizeof(StringHeader), 0, 16, {});
}

void CTestTextFileWriter::AddUtf16(const std::u16string& text, uint64_t key) {
    std::vector<uint8_t> payload;
    for (char16_t c : text) {
        payload.push_back((uint8_t)c);
        payload.push_back((uint8_t)(c >> 8));
    }
    AddRecord(0, 16, payload, key);
}

static unsigned FixedCodeOf(char16_t c) {
    for (unsigned code = 1; code < STRING_CODE_FIXED_COUNT; ++code)
        if (STRING_FIXED_CHARS[code] == c)
            return code;
    return 0;
}

void CTestTextFileWriter::AddPacked(const std::u16string& text, uint64_t key) {
    char16_t charBase = 0xFFFF;
    char16_t top = 0;
    for (char16_t c : text) {
        if (!FixedCodeOf(c)) {
            charBase = std::min(charBase, c);
            top = std::max(top, c);
        }
    }
    if (charBase > top)
        charBase = 0;  // fixed characters only
    unsigned maxCode = std::max(STRING_CODE_FIXED_COUNT - 1, (unsigned)(top - charBase) + STRING_CODE_FIXED_COUNT);
    ASSERT_LT(maxCode, 0x10000u) << "the text spans too many characters to pack";
    unsigned bits = 1;
    while ((1u << bits) <= maxCode)
        ++bits;

    std::vector<uint8_t> payload;
    uint32_t buffer = 0;
    unsigned buffered = 0;
    auto put = [&](uint32_t code) {
        buffer |= code << buffered;
        for (buffered += bits; buffered >= 8; buffered -= 8) {
            payload.push_back((uint8_t)buffer);
            buffer >>= 8;
        }
    };
    for (char16_t c : text) {
        unsigned fixed = FixedCodeOf(c);
        put(fixed ? fixed : c - charBase + STRING_CODE_FIXED_COUNT);
    }
    put(0);
    if (buffered)
        payload.push_back((uint8_t)buffer);
    AddRecord(charBase, (uint8_t)bits, payload, key);
}

std::u16string TestArchivePath(uint32_t fileId) {
    return {(char16_t)((fileId - 1) % ARCHIVE_CHAR_RANGE + ARCHIVE_CHAR_FIRST),
            (char16_t)((fileId - 1) / ARCHIVE_CHAR_RANGE + ARCHIVE_CHAR_FIRST)};
}

CTestTextFileLoader::File& CTestTextFileLoader::AddFile(const std::u16string& path, std::vector<uint8_t> bytes) {
    File& file = m_files[path];
    file.bytes = std::move(bytes);
    return file;
}

CTestTextFileLoader::File* CTestTextFileLoader::FindFile(const std::u16string& path) {
    auto it = m_files.find(path);
    return it == m_files.end() ? nullptr : &it->second;
}

uint32_t CTestTextFileLoader::GetArchiveFileId(const char16_t* path) {
    if (path[0] < ARCHIVE_CHAR_FIRST || path[1] < ARCHIVE_CHAR_FIRST)
        return 0;
    if (path[2] && (path[2] < ARCHIVE_CHAR_FIRST || path[3]))
        return 0;
    return path[0] + path[1] * ARCHIVE_CHAR_RANGE - 0xFF00FF;
}

void* CTestTextFileLoader::Open(const char16_t* path) {
    File* file = FindFile(path);
    if (!file || !file->present) {
        ++m_openFailures;
        return nullptr;
    }
    ++m_opens;
    ++m_openNow;
    return file;
}

bool CTestTextFileLoader::IsReadDone(void* handle) {
    File* file = (File*)handle;
    if (!file->pollsUntilRead)
        return true;
    --file->pollsUntilRead;
    return false;
}

const uint8_t* CTestTextFileLoader::ReadAll(void* handle, unsigned* bytes) {
    File* file = (File*)handle;
    ++m_reads;
    ++m_dataHeldNow;
    *bytes = (unsigned)file->bytes.size();
    return file->bytes.data();
}

void CTestTextFileLoader::ReleaseData(void*, const uint8_t*) {
    --m_dataHeldNow;
}

void CTestTextFileLoader::Close(void*) {
    --m_openNow;
}
