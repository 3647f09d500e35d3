#pragma once
// The text state of one property context (slot PROP_SLOT_TEXT), used only by the thread that
// has the context current: the scratch buffers that hand coded strings to callers, the
// parser's debug fields and the set of enciphered string ids.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/List.h"

#include <stdint.h>

// Growth step of coded-text buffers.
constexpr unsigned TEXT_BUFFER_GROWTH_STEP = 128;
// Free scratch buffers kept between frames.
constexpr unsigned TEXT_SCRATCH_FREE_MAX = 16;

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
