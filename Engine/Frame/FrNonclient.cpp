#include "Engine/Frame/FrNonclient.h"

#include "Base/Rtl/Array.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Str.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Text/Text.h"
#include "Engine/Text/TextDecode.h"

#include <algorithm>

namespace {

// Each buffer holds the coded text and its terminator, then, once decoded, the decoded
// text and its terminator.
struct NcRecord {
    uint32_t frameId;
    TArray<char16_t> texts[2];  // FRAME_NC_TEXT_*
};

// Sorted by frame id.
TArray<NcRecord*> s_records;

NcRecord** LowerBound(uint32_t frameId) {
    return std::lower_bound(s_records.Ptr(), s_records.Term(), frameId,
                            [](const NcRecord* record, uint32_t id) { return record->frameId < id; });
}

NcRecord* Find(uint32_t frameId) {
    NcRecord** at = LowerBound(frameId);
    return at != s_records.Term() && (*at)->frameId == frameId ? *at : nullptr;
}

// A decode names its record's frame and text.
uintptr_t DecodeArg(uint32_t frameId, unsigned which) {
    return (uintptr_t)frameId << 1 | which;
}

void StoreDecoded(NcRecord* record, unsigned which, const char16_t* text) {
    TArray<char16_t>& buffer = record->texts[which];
    const unsigned codedCount = StrLen(buffer.Ptr()) + 1;
    buffer.Trim(codedCount);
    buffer.Add(text, StrLen(text) + 1);
}

void OnDecoded(uintptr_t arg, const char16_t* text) {
    // Decodes die with their record, so the record is there.
    NcRecord* record = Find((uint32_t)(arg >> 1));
    FRAME_CHECK(record, "ptr");
    StoreDecoded(record, (unsigned)(arg & 1), text);
}

}  // namespace

void IFrameNcSetText(Frame* frame, unsigned which, const char16_t* coded) {
    ASSERT(which <= FRAME_NC_TEXT_TITLE);
    const uint32_t frameId = IFrameGetId(frame);
    NcRecord* record = Find(frameId);
    if (!record) {
        record = new NcRecord;
        record->frameId = frameId;
        s_records.Add(record);
        std::rotate(LowerBound(frameId), s_records.Term() - 1, s_records.Term());
    }
    TextDecodeCancel(OnDecoded, DecodeArg(frameId, which));
    TArray<char16_t>& buffer = record->texts[which];
    buffer.Trim(0);
    buffer.Add(coded, StrLen(coded) + 1);
    // The decoder takes only valid text.
    if (!TextValidateCoded(coded)) {
        LogWriteW(LOG_TYPE_ERROR, u"Frame: The coded window text for frame %u is not valid; it is shown empty.",
                  frameId);
        StoreDecoded(record, which, u"");
        return;
    }
    TextDecodeAsync(coded, OnDecoded, DecodeArg(frameId, which));
}

const char16_t* IFrameNcGetText(const Frame* frame, unsigned which) {
    ASSERT(which <= FRAME_NC_TEXT_TITLE);
    const NcRecord* record = Find(IFrameGetId(frame));
    if (!record || !record->texts[which].Count())
        return u"";
    const TArray<char16_t>& buffer = record->texts[which];
    const unsigned codedCount = StrLen(buffer.Ptr()) + 1;
    return codedCount < buffer.Count() ? buffer.Ptr() + codedCount : u"";
}

void IFrameNonclientDestroy(Frame* frame) {
    const uint32_t frameId = IFrameGetId(frame);
    NcRecord** at = LowerBound(frameId);
    if (at == s_records.Term() || (*at)->frameId != frameId)
        return;
    for (unsigned which = 0; which < 2; ++which)
        TextDecodeCancel(OnDecoded, DecodeArg(frameId, which));
    delete *at;
    s_records.DeleteOrdered((unsigned)(at - s_records.Ptr()));
}
