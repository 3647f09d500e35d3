#pragma once
// Profiles: INI-like UTF-16 texts of sections, keys and comma-separated values, read from
// stand-alone files or archive files (file-id paths), merged into one profile, queried with
// typed getters, changed and saved back. Section and key names ignore the case of A-Z.
// Files added are parsed on the next access.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/Handle.h"

#include <stdint.h>

typedef HandleRec* HProfile;
typedef HandleRec* HProfSectionEnum;
typedef HandleRec* HProfKeyEnum;

constexpr char16_t PROFILE_BYTE_ORDER_MARK = 0xFEFF;

HProfile ProfileCreate();
// Queues the file for reading; false when it cannot be opened.
bool ProfileAddFile(HProfile profile, const char16_t* path);
// Parses chars units of text (stopping early at a zero), which must begin with U+FEFF;
// text without it is logged and ignored.
void ProfileAddText(HProfile profile, const char16_t* text, unsigned chars);

// The default when the section, key or value is missing or the value is empty.
const char16_t* ProfileGetString(HProfile profile, const char16_t* section, const char16_t* key,
                                 const char16_t* defaultValue, unsigned index);
int32_t ProfileGetInt(HProfile profile, const char16_t* section, const char16_t* key, int32_t defaultValue,
                      unsigned index);
uint32_t ProfileGetUnsigned(HProfile profile, const char16_t* section, const char16_t* key, uint32_t defaultValue,
                            unsigned index);
float ProfileGetFloat(HProfile profile, const char16_t* section, const char16_t* key, float defaultValue,
                      unsigned index);
unsigned ProfileGetValueCount(HProfile profile, const char16_t* section, const char16_t* key);

// Creates the section and key when missing; the values grow to index + 1 with empty entries.
void ProfileSetString(HProfile profile, const char16_t* section, const char16_t* key, const char16_t* value,
                      unsigned index);
void ProfileSetUnsigned(HProfile profile, const char16_t* section, const char16_t* key, uint32_t number,
                        unsigned index);

// The whole profile as a file's text, without terminator. Values holding commas, semicolons
// or edge whitespace are quoted; false, with a log line, when a value holds a double quote,
// a carriage return or a line feed, which the format cannot carry.
bool ProfileSaveText(HProfile profile, TArray<char16_t>* text);
bool ProfileSave(HProfile profile, const char16_t* path);

// Names in insertion order; null after the last.
HProfSectionEnum ProfileSectionEnumCreate(HProfile profile);
const char16_t* ProfileSectionEnumNext(HProfSectionEnum enumerator);
// Empty when the section does not exist.
HProfKeyEnum ProfileKeyEnumCreate(HProfile profile, const char16_t* section);
const char16_t* ProfileKeyEnumNext(HProfKeyEnum enumerator);
