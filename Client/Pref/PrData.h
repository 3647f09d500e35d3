#pragma once
// Where the preferences are kept: the local ones as the "Prefs" section of a profile in
// archive file 3, the account and character ones as compact blocks kept by the servers.
// Blocks of older versions are brought up to the current layout before they are read.

#include "Base/Rtl/Array.h"
#include "Client/Pref/PrApi.h"

#include <stdint.h>

constexpr uint32_t PREF_LOCAL_FILE_ID = 3;
constexpr uint16_t PREF_ACCT_VERSION = 8;
constexpr uint16_t PREF_CHAR_VERSION = 5;
constexpr unsigned PREF_BLOCK_GROWTH_STEP = 256;
constexpr unsigned PREF_ACCT_BLOCK_MAX_BYTES = 2048;  // the server-kept data store's room

// Without dirtying; nothing with the prefresetlocal switch or when the profile does not open.
void PrefLoadLocal();
// False, logged, when the archive did not take the profile.
bool PrefSaveLocal();

// Builds the block of the account or character location and hands it over; true when it was.
bool PrefSendLocation(unsigned location);
void PrefBuildBlock(unsigned location, TArray<uint8_t>* block);
// True when the sections were read to the end of the data.
bool PrefParseBlock(unsigned location, unsigned bytes, const void* data);

// Section writers: letter, u16 body length, body.
void PrefWriteFlagSection(unsigned location, TArray<uint8_t>* block);
void PrefWriteKeySection(unsigned location, TArray<uint8_t>* block);
void PrefWriteStringSection(unsigned location, TArray<uint8_t>* block);
void PrefWriteValueSection(unsigned location, TArray<uint8_t>* block);
void PrefWriteWindowSection(unsigned location, TArray<uint8_t>* block);
void PrefWriteWindowEntry(const PrefWindow* record, TArray<uint8_t>* block);

// Section readers: from the body to end, moving *cursor past what they read.
bool PrefReadFlagSection(unsigned location, const uint8_t** cursor, const uint8_t* end);
bool PrefReadValueSection(unsigned location, const uint8_t** cursor, const uint8_t* end);
bool PrefReadWindowEntry(const uint8_t** cursor, const uint8_t* end, PrefWindow* record);
bool PrefReadPair(bool isShort, const uint8_t** cursor, const uint8_t* end, float* first, float* second);

// Each returns the version reached; output holds the block of that version.
unsigned PrefUpgradeAcct(unsigned storedVersion, unsigned bytes, const void* data, TArray<uint8_t>* output);
unsigned PrefUpgradeChar(unsigned storedVersion, unsigned bytes, const void* data, TArray<uint8_t>* output);
bool PrefUpgradeAcct1To2(unsigned bytes, const void* data, void* argument, TArray<uint8_t>* output);
bool PrefUpgradeAcct2To3(unsigned bytes, const void* data, void* argument, TArray<uint8_t>* output);
bool PrefUpgradeAcct3To4(unsigned bytes, const void* data, void* argument, TArray<uint8_t>* output);
bool PrefUpgradeVersionOnly(unsigned bytes, const void* data, void* argument, TArray<uint8_t>* output);
bool PrefUpgradeChar2To3(unsigned bytes, const void* data, void* argument, TArray<uint8_t>* output);
bool PrefUpgradeChar3To4(unsigned bytes, const void* data, void* argument, TArray<uint8_t>* output);
bool PrefUpgradeChar4To5(unsigned bytes, const void* data, void* argument, TArray<uint8_t>* output);
