#include "Base/Services/StrList.h"

#include "Base/Rtl/Mem.h"

template <class C>
static const C* ListNext(const C** cursor, const C* end) {
    const C* start = *cursor;
    for (const C* p = start; p < end; ++p) {
        if (!*p) {
            *cursor = p + 1;
            return start;
        }
    }
    return nullptr;
}

const char* StrListNextA(const char** cursor, const char* end) {
    return ListNext(cursor, end);
}

const char16_t* StrListNext(const char16_t** cursor, const char16_t* end) {
    return ListNext(cursor, end);
}

void MemCopyWords(uint32_t* dst, const uint32_t* src, size_t count) {
    MemCopy(dst, src, count * sizeof(uint32_t));
}
