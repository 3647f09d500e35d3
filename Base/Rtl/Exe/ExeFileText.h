#pragma once
// Text files as UTF-16: the conversion that every whole-file text read goes through.

constexpr char16_t UNICODE_BOM = 0xFEFF;
constexpr char16_t UNICODE_BOM_SWAPPED = 0xFFFE;

// Takes over data (a heap block) and returns UTF-16 text that begins with UNICODE_BOM, in a
// heap block freed with MemFree:
// - data of at least 2 bytes beginning with the mark are returned as they are (terminated
//   when two zero bytes follow them, as OsFileReadAll leaves);
// - data beginning with the swapped mark are copied with the bytes of each unit swapped;
// - anything else is the system's narrow text (UTF-8; its own leading mark EF BB BF is the
//   mark), converted up to its first zero byte into 2 x bytes + 2 bytes after the mark.
// *textBytes is the length of the result: bytes for the first two, 2 x bytes + 2 for the
// last. The copies are always terminated.
char16_t* ExeFileBytesToText(void* data, unsigned bytes, unsigned* textBytes);
