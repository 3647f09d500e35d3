#include "Engine/Text/TextFile.h"

#include "Base/Crypt/CptApi.h"
#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Engine/Text/TextContext.h"

const char16_t STRING_FIXED_CHARS[STRING_CODE_FIXED_COUNT] = {
    0,    u'0', u'1', u'2', u'3', u'4', u'5', u'6', u's', u't', u'r', u'n', u'u', u'm', u'(', u')',
    u'[', u']', u'<', u'>', u'%', u'#', u'/', u':', u'-', u'\'', u'"', u' ', u',', u'.', u'!', u'\n',
};

static uint16_t ReadU16(const uint8_t* p) {
    return (uint16_t)(p[0] | p[1] << 8);
}

StringHeader StringHeaderRead(const uint8_t* record) {
    StringHeader header;
    header.bytes = ReadU16(record);
    header.charBase = ReadU16(record + 2);
    header.bitsPerChar = record[4];
    header.reserved = record[5];
    return header;
}

unsigned StringRecordCheck(const uint8_t* file, unsigned fileBytes, unsigned offset) {
    if (offset > fileBytes || fileBytes - offset < sizeof(StringHeader))
        return 0;
    StringHeader header = StringHeaderRead(file + offset);
    // A record shorter than its header would not advance the walk; one of width 0 has no codes.
    if (header.bytes < sizeof(StringHeader) || header.bytes > fileBytes - offset)
        return 0;
    if (!header.bitsPerChar || header.bitsPerChar > STRING_BITS_PER_CHAR_MAX)
        return 0;
    return header.bytes;
}

static char16_t CharOfCode(uint32_t code, uint16_t charBase) {
    if (code < STRING_CODE_FIXED_COUNT)
        return STRING_FIXED_CHARS[code];
    return (char16_t)(charBase + code - STRING_CODE_FIXED_COUNT);
}

const char16_t* TextDecodeRecord(const uint8_t* record, uint64_t key) {
    TextContext* context = TextContextGet();
    const StringHeader header = StringHeaderRead(record);
    const StringHeader* data = &header;
    ASSERT(data->bytes >= sizeof(StringHeader));
    ASSERT(data->bitsPerChar && data->bitsPerChar <= STRING_BITS_PER_CHAR_MAX);

    const unsigned payloadBytes = data->bytes - (unsigned)sizeof(StringHeader);
    const uint8_t* stored = record + sizeof(StringHeader);
    TArray<uint8_t>* payload = &context->m_recordBuffer;
    if (key) {
        uint8_t keyBytes[8];
        for (unsigned i = 0; i < 8; ++i)
            keyBytes[i] = (uint8_t)(key >> (8 * i));
        TArray<uint8_t> material;
        CryptKeyDerive(CRYPT_ALGORITHM_RC4, sizeof(keyBytes), keyBytes, &material);
        HCryptKey cipher = CryptKeyCreate(CRYPT_ALGORITHM_RC4, material.Count(), material.Ptr());
        CryptKeyCipher(cipher, payload, payloadBytes, stored);
        CryptKeyClose(cipher);
    } else {
        payload->SetCount(0);
        payload->Add(stored, payloadBytes);
    }

    TArray<char16_t>* text = &context->m_recordText;
    const uint8_t* bytes = payload->Ptr();
    if (!data->charBase && data->bitsPerChar == 16 && !(payloadBytes & 1)) {
        text->SetCount(payloadBytes / 2 + 1);
        char16_t* out = text->Ptr();
        for (unsigned i = 0; i < payloadBytes / 2; ++i)
            out[i] = ReadU16(bytes + 2 * i);
        out[payloadBytes / 2] = 0;
        return text->Ptr();
    }

    const unsigned bits = data->bitsPerChar;
    const unsigned codeCount = payloadBytes * 8 / bits + 1;
    const uint32_t mask = (1u << bits) - 1;
    text->SetCount(codeCount);
    char16_t* out = text->Ptr();
    uint32_t buffer = 0;
    unsigned buffered = 0;
    unsigned next = 0;
    for (unsigned i = 0; i < codeCount; ++i) {
        for (; buffered <= 24; buffered += 8) {
            if (next < payloadBytes)
                buffer |= (uint32_t)bytes[next++] << buffered;
        }
        out[i] = CharOfCode(buffer & mask, data->charBase);
        buffer >>= bits;
        buffered -= bits;
    }
    // Padding bits that are not zero leave the last code unended: the text ends after it.
    if (out[codeCount - 1])
        text->Add(0);
    return text->Ptr();
}
