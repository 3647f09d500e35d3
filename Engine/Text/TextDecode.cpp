#include "Engine/Text/TextDecode.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Engine/Text/TextCoded.h"
#include "Engine/Text/TextContext.h"
#include "Engine/Text/TextFile.h"
#include "Engine/Text/TextParser.h"

static void TextDecodeOnRecord(TextCacheWaiter* waiter, uint32_t stringId, const uint8_t* record);
static void TextDecodeDropPending(TextContext* context, TextDecodeRequest* request);

static TextDecodeState* StateOf(TextContext* context) {
    return &context->m_decode;
}

static TArray<char16_t>* CurrentBuffer(TextDecodeRequest* request) {
    return &request->m_buffers[request->m_currBuffer];
}

// The other buffer, emptied, becomes current; returns the former current one.
static TArray<char16_t>* SwapBuffers(TextDecodeRequest* request) {
    TArray<char16_t>* source = CurrentBuffer(request);
    request->m_currBuffer ^= 1;
    CurrentBuffer(request)->SetCount(0);
    return source;
}

static void ValidateStrict(const TArray<char16_t>* buffer) {
    const char16_t* codedStringTerm = buffer->Term();
    ASSERT(CParser::Validate(buffer->Ptr(), codedStringTerm, true) == codedStringTerm);
}

// The string id of the reference the coded string begins with.
static uint32_t FirstStringId(const char16_t* codedString) {
    uint32_t value = 0;
    for (const char16_t* word = codedString;; ++word) {
        value = value * WORD_VALUE_RADIX + (uint32_t)((*word & ~WORD_BIT_MORE) - WORD_VALUE_BASE);
        if (!(*word & WORD_BIT_MORE))
            return value;
    }
}

static void RequestIds(TextContext* context, TextDecodeRequest* request) {
    TArray<uint32_t>& ids = context->decodeIdArray;
    for (unsigned i = 0; i < ids.Count(); ++i) {
        ++request->m_pendingCount;
        TextCacheRequest(request->m_language, ids[i], request);
    }
    ids.SetCount(0);
}

static void TextDecodeUnhash(TextDecodeState* state, TextDecodeRequest* request) {
    state->m_hash.Unlink(request);
}

// The request no longer calls back. One that is finishing is moved to the free list by its
// own finishing step, after its result function returns: moving it here would let a decode
// started from that function take it while its text is still being handed out.
static void TextDecodeRelease(TextDecodeRequest* request) {
    const TextDecodeHashLink& m_hashLink = request->m_hashLink;
    ASSERT(!m_hashLink.IsLinked());
    request->resultFunc = nullptr;
    request->resultArg = 0;
}

static void TextDecodeBegin(TextContext* context, TextDecodeRequest* request, const char16_t* codedString,
                            const char16_t* codedStringTerm) {
    unsigned& m_pendingCount = request->m_pendingCount;
    ASSERT(!m_pendingCount);
    request->m_currBuffer = 0;
    request->m_buffers[0].SetCount(0);
    ArrayWordAppend(&request->m_buffers[0], codedString, (unsigned)(codedStringTerm - codedString));
    request->m_buffers[1].SetCount(0);
    request->m_language = context->language;
    request->m_playerSex = context->playerSex;
    request->m_stringId = FirstStringId(codedString);
    request->m_failed = false;
    ValidateStrict(&request->m_buffers[0]);

    ++m_pendingCount;
    TArray<uint32_t>& decodeIdArray = context->decodeIdArray;
    ASSERT(!decodeIdArray.Count());
    CParser::GetDecodeIds(request->m_buffers[0].Ptr(), request->m_buffers[0].Term(), &decodeIdArray);
    ASSERT(decodeIdArray.Count());
    RequestIds(context, request);

    // Records already cached arrive now, so a decode of cached text ends before returning.
    TextCachePump(0);
    TextDecodeDropPending(context, request);
}

static void TextDecodeStart(TextContext* context, const char16_t* codedString, const char16_t* codedStringTerm,
                            TextDecodeResultFunc resultFunc, uintptr_t resultArg) {
    TextDecodeState* state = StateOf(context);
    TextDecodeRequest* request = state->m_freeList.Head();
    if (!request) {
        request = new TextDecodeRequest();
        request->onRecord = TextDecodeOnRecord;
    }
    state->m_activeList.Link(request);
    request->resultFunc = resultFunc;
    request->resultArg = resultArg;
    state->m_hash.Add(request);
    TextDecodeBegin(context, request, codedString, codedStringTerm);
}

void TextDecodeAsync(const char16_t* codedString, TextDecodeResultFunc resultFunc, uintptr_t resultArg) {
    ASSERT(codedString);
    ASSERT(resultFunc);
    ASSERT((codedString[0] & ~WORD_BIT_MORE) >= WORD_VALUE_BASE);
    const char16_t* codedStringTerm = codedString;
    while (*codedStringTerm++ != TERM_FINAL) {
    }
    ASSERT(CParser::Validate(codedString, codedStringTerm, true ) == codedStringTerm);
    TextDecodeStart(TextContextGet(), codedString, codedStringTerm, resultFunc, resultArg);
}

static void TextDecodeOnRecord(TextCacheWaiter* waiter, uint32_t stringId, const uint8_t* record) {
    TextDecodeRequest* request = static_cast<TextDecodeRequest*>(waiter);
    TextContext* context = TextContextGet();
    // A cancelled or failed decode only waits for its remaining records.
    if (!request->resultFunc || request->m_failed) {
        TextDecodeDropPending(context, request);
        return;
    }
    TArray<char16_t>* source = SwapBuffers(request);
    TArray<char16_t>* dest = CurrentBuffer(request);
    ValidateStrict(source);

    uint64_t key = 0;
    CParser::GetKey(source->Ptr(), source->Term(), stringId, &key);
    const char16_t* text = TextDecodeRecord(record, key);

    TArray<uint32_t>& decodeIdArray = context->decodeIdArray;
    ASSERT(!decodeIdArray.Count());
    // A record text that holds control words comes from a damaged or forged file: the decode
    // fails, without stopping the program.
    if (!CParser::Substitute(source->Ptr(), source->Term(), stringId, text, dest, &decodeIdArray)) {
        decodeIdArray.SetCount(0);
        LogWrite(LOG_TYPE_ERROR, "Invalid string: %u record %u", request->m_stringId, stringId);
        request->m_failed = true;
        TextDecodeDropPending(context, request);
        return;
    }
    ValidateStrict(dest);
    RequestIds(context, request);
    TextDecodeDropPending(context, request);
}

static bool IsDisplayable(const TArray<char16_t>& text) {
    for (unsigned i = 0; i + 1 < text.Count(); ++i) {
        if (text[i] != u'\n' && text[i] < 0x20)
            return false;
    }
    return true;
}

static void TextDecodeDropPending(TextContext* context, TextDecodeRequest* request) {
    unsigned& m_pendingCount = request->m_pendingCount;
    ASSERT(m_pendingCount);
    if (--m_pendingCount)
        return;

    if (request->resultFunc) {
        TArray<char16_t>* source = SwapBuffers(request);
        TArray<char16_t>* dest = CurrentBuffer(request);
        if (!request->m_failed) {
            context->m_fixup.Process(dest, source->Ptr(), request->m_language, request->m_playerSex);
            ASSERT(dest->Count());
            ASSERT(!dest->Top());
            // The words of the text stay out of the log: they may be enciphered strings.
            if (!IsDisplayable(*dest)) {
                LogWrite(LOG_TYPE_ERROR, "Invalid string: %u", request->m_stringId);
                request->m_failed = true;
            }
        }
        if (request->m_failed) {
            dest->SetCount(0);
            dest->Add(0);
        }
        if (TextDecodeResultFunc resultFunc = request->resultFunc)
            resultFunc(request->resultArg, dest->Ptr());
    }

    TextDecodeState* state = StateOf(context);
    TextDecodeUnhash(state, request);
    state->m_freeList.Link(request);
}

void TextDecodeCancel(TextDecodeResultFunc resultFunc, uintptr_t resultArg) {
    TextDecodeState* state = StateOf(TextContextGet());
    const TextDecodeKey key{resultFunc, resultArg};
    while (TextDecodeRequest* request = state->m_hash.Find(key)) {
        TextDecodeUnhash(state, request);
        TextDecodeRelease(request);
    }
}

void TextDecodeDestroy(TextDecodeState* state) {
    while (TextDecodeRequest* request = state->m_hash.Head())
        state->m_hash.Unlink(request);
    state->m_activeList.DeleteAll();
    state->m_freeList.DeleteAll();
}
