#pragma once
// Decoding: coded text to the text the user sees, in the language and for the player sex of
// the text context when the decode begins. The records behind its string ids may have to be
// fetched first, so the result function is called later, once, from a cache tick
// (TextCacheTick), or before TextDecodeAsync returns when every record is cached. A decode
// that has not called back yet can be cancelled by its (result function, result argument).
// Everything runs on the thread of the text context.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/Hash.h"
#include "Base/Rtl/List.h"
#include "Engine/Text/TextCache.h"

#include <stdint.h>

// The text is zero-terminated and valid only during the call: the buffer is reused.
using TextDecodeResultFunc = void (*)(uintptr_t resultArg, const char16_t* text);

struct TextDecodeKey {
    TextDecodeResultFunc resultFunc;
    uintptr_t resultArg;  // handed back unchanged

    // Function XOR argument, folded to 32 bits so that no half of a pointer is lost.
    unsigned GetHash() const {
        const uint64_t key = (uint64_t)(uintptr_t)resultFunc ^ (uint64_t)resultArg;
        return (unsigned)(key ^ (key >> 32));
    }
    bool operator==(const TextDecodeKey& other) const {
        return resultFunc == other.resultFunc && resultArg == other.resultArg;
    }
};

struct TextDecodeHashLink : THashLink {
    bool IsLinked() const { return m_linkToFull.IsLinked(); }
};

constexpr unsigned TEXT_DECODE_BUFFERS = 2;

struct TextDecodeRequest : TextCacheWaiter, TextDecodeKey {
    // Each step reads the current buffer and writes the other.
    unsigned m_currBuffer = 0;
    TArray<char16_t> m_buffers[TEXT_DECODE_BUFFERS]{TArray<char16_t>(128), TArray<char16_t>(128)};
    uint32_t m_language = 0;
    // Record requests not answered yet, plus one while a step of the decoder runs.
    unsigned m_pendingCount = 0;
    uint32_t m_playerSex = 0;
    // The first string id of the coded string, which the log names for a failed decode.
    uint32_t m_stringId = 0;
    // A record's text could not be substituted: the decode ends with the empty text.
    bool m_failed = false;
    TextDecodeHashLink m_hashLink;  // in the hash while it can be cancelled
    TLink m_link;                   // on the active list, then the free list
};

struct TextDecodeState {
    TList<TextDecodeRequest> m_activeList{&TextDecodeRequest::m_link};
    TList<TextDecodeRequest> m_freeList{&TextDecodeRequest::m_link};
    THash<TextDecodeRequest, TextDecodeKey> m_hash{
        ListMemberOffset<TextDecodeRequest, TextDecodeHashLink>(&TextDecodeRequest::m_hashLink),
        HASH_SLOTS_INITIAL};
};

// codedString begins with a reference and is valid; it is copied. resultFunc is called once,
// unless the decode is cancelled first.
void TextDecodeAsync(const char16_t* codedString, TextDecodeResultFunc resultFunc, uintptr_t resultArg);
// No request registered with exactly this pair calls back any more. Nothing when there is none.
void TextDecodeCancel(TextDecodeResultFunc resultFunc, uintptr_t resultArg);

// Every request, active ones included, without calling back; when the context goes.
void TextDecodeDestroy(TextDecodeState* state);
