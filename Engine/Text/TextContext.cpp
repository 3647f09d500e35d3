#include "Engine/Text/TextContext.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Prop.h"

[[maybe_unused]] static unsigned s_slotCreate = PropRegisterSlotCreate(PROP_SLOT_TEXT, TextSlotCreate);
[[maybe_unused]] static unsigned s_slotDestroy = PropRegisterSlotDestroy(PROP_SLOT_TEXT, TextSlotFree);

TextContext* TextContextGet() {
    TextContext* context = (TextContext*)PropGetSlot(PROP_SLOT_TEXT);
    ASSERT(context);
    return context;
}

void* TextSlotCreate() {
    // Value-initialised: every plain field starts at zero.
    TextContext* context = new TextContext();
    context->m_cache.m_loader = TextFileLoaderGetDefault();
    return context;
}

static void DeleteBuffers(TList<TextScratchBuffer>* list) {
    while (TextScratchBuffer* scratch = list->Head()) {
        list->Unlink(scratch);
        delete scratch;
    }
}

void TextSlotFree(void* value) {
    TextContext* context = (TextContext*)value;
    ASSERT(!context->parserDebugDataStart);
    // The cache's waiters are decode requests: it goes first.
    TextCacheDestroy(&context->m_cache);
    TextDecodeDestroy(&context->m_decode);
    DeleteBuffers(&context->m_usedList);
    DeleteBuffers(&context->m_freeList);
    delete context;
}

TArray<char16_t>* TextGetScratchBuffer() {
    TextContext* context = TextContextGet();
    TextScratchBuffer* scratch = context->m_freeList.Head();
    if (scratch) {
        ASSERT(context->m_freeCount);
        --context->m_freeCount;
    } else {
        scratch = new TextScratchBuffer();
    }
    context->m_usedList.Link(scratch);
    ++context->m_usedCount;
    return &scratch->buffer;
}

void TextFreeScratchBuffers() {
    TextContext* context = TextContextGet();
    TListSplice(&context->m_freeList, &context->m_usedList);
    context->m_freeCount += context->m_usedCount;
    context->m_usedCount = 0;
    while (context->m_freeCount > TEXT_SCRATCH_FREE_MAX) {
        TextScratchBuffer* scratch = context->m_freeList.Head();
        context->m_freeList.Unlink(scratch);
        delete scratch;
        --context->m_freeCount;
    }
}

void TextSetSecurityBits(uint32_t strCount, const uint32_t* securityBits) {
    TextContext* context = TextContextGet();
    if (context->strCount)
        ASSERT(context->strCount == strCount);
    context->strCount = strCount;
    context->securityBits = securityBits;
}
