#pragma once
// String files: the texts behind string ids, per language, as files of the data archive. A
// file holds the records of consecutive string ids back to back, with no file header; each
// record is a 6-byte header and a payload that is either little-endian UTF-16 or a stream of
// packed character codes, enciphered with RC4 for the string ids in the security set. The
// files come from the file server: every record is checked before the cache keeps it.

#include <stdint.h>

// The record header as stored: little-endian fields, read with StringHeaderRead.
struct StringHeader {
    uint16_t bytes;        // the whole record, header included
    uint16_t charBase;     // UTF-16 unit of packed code 32
    uint8_t bitsPerChar;   // width of a packed code, 1 to 16
    uint8_t reserved;
};
static_assert(sizeof(StringHeader) == 6);

// Packed codes: 0 ends the text, 1 to 31 stand for fixed characters, 32 and up for
// charBase + code - 32.
constexpr unsigned STRING_CODE_FIXED_COUNT = 32;
constexpr unsigned STRING_BITS_PER_CHAR_MAX = 16;
extern const char16_t STRING_FIXED_CHARS[STRING_CODE_FIXED_COUNT];  // [0] is the terminator

StringHeader StringHeaderRead(const uint8_t* record);

// The byte count of the record at offset when a file of fileBytes holds a whole, decodable
// record there; 0 when it does not (past the end, shorter than its header, or a code width
// of 0 or above 16).
unsigned StringRecordCheck(const uint8_t* file, unsigned fileBytes, unsigned offset);

// The record's text, deciphered with key (0: stored plain), in the text context's record
// text array: zero-terminated, valid until the next call. The record must have passed
// StringRecordCheck.
const char16_t* TextDecodeRecord(const uint8_t* record, uint64_t key);
