#pragma once
// The text state of one property context (slot PROP_SLOT_TEXT), used only by the thread that
// has the context current: the scratch buffers that hand coded strings to callers, the
// parser's debug fields, the text cache with the work arrays of decoding, the language and
// player sex that decodes use, and the set of enciphered string ids.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/List.h"
#include "Engine/Text/TextCache.h"
#include "Engine/Text/TextDecode.h"
#include "Engine/Text/TextFixup.h"

#include <stdint.h>

// Growth step of coded-text buffers.
constexpr unsigned TEXT_BUFFER_GROWTH_STEP = 128;
// Free scratch buffers kept between frames.
constexpr unsigned TEXT_SCRATCH_FREE_MAX = 16;
constexpr unsigned TEXT_RECORD_BUFFER_GROWTH_STEP = 256;
constexpr unsigned TEXT_DECODE_ID_GROWTH_STEP = 64;

enum : uint32_t {
    TEXT_PLAYER_SEX_MALE = 0,
    TEXT_PLAYER_SEX_FEMALE = 1,
};

struct TextScratchBuffer {
    TArray<char16_t> buffer{TEXT_BUFFER_GROWTH_STEP};
    TLink link;
};

struct TextContext {
    unsigned m_usedCount;
    TList<TextScratchBuffer> m_usedList{&TextScratchBuffer::link};
    unsigned m_freeCount;
    TList<TextScratchBuffer> m_freeList{&TextScratchBuffer::link};

    // Set by the parser while one of its operations runs, clear otherwise.
    const char16_t* parserDebugDataStart;
    const char16_t* parserDebugDataTerm;
    uint32_t parserDebugSubstituteId;
    const char16_t* parserDebugSubstituteText;

    TextCache m_cache;
    // A record's payload, deciphered when it is enciphered.
    TArray<uint8_t> m_recordBuffer{TEXT_RECORD_BUFFER_GROWTH_STEP};
    // The string ids to fetch next; empty between operations.
    TArray<uint32_t> decodeIdArray{TEXT_DECODE_ID_GROWTH_STEP};
    // The text of the last decoded record.
    TArray<char16_t> m_recordText{TEXT_BUFFER_GROWTH_STEP};
    // Its span array is empty between decodes.
    CTextFixup m_fixup;
    TextDecodeState m_decode;

    uint32_t playerSex;
    uint32_t language;

    // Bit id % 32 of word id / 32 is set for enciphered string ids below strCount; the
    // caller's array, not copied.
    uint32_t strCount;
    const uint32_t* securityBits;
};

// The current thread's text context; the thread must have a property context.
TextContext* TextContextGet();

// Slot constructor and destructor, registered at start-up.
void* TextSlotCreate();
void TextSlotFree(void* context);

// A buffer that stays the caller's until the next TextFreeScratchBuffers, with its old
// contents (callers empty or overwrite it).
TArray<char16_t>* TextGetScratchBuffer();
// Once per frame: every buffer handed out becomes free; at most TEXT_SCRATCH_FREE_MAX stay.
void TextFreeScratchBuffers();

// A later call must pass the same count.
void TextSetSecurityBits(uint32_t strCount, const uint32_t* securityBits);
