#include "Engine/Gr/GrDdi.h"

#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrTexture.h"

void* GrDeviceQueueAppend(CGrDevice* device, unsigned queueType, uint32_t bytes) {
    if (queueType >= GR_QUEUES)
        AssertFail("type < GR_QUEUES", ASSERT_FILE, __LINE__);
    ASSERT(bytes >= sizeof(DdiCmd) && !(bytes % 4));
    // The queue being handed over is being read; what is meant for it goes to the next
    // one, which from queue 0 still runs in this flush and from queue 2 waits for the next.
    if (queueType == device->m_queueFlushing)
        queueType = (queueType + 1) % GR_QUEUES;
    TArray<uint8_t>& queue = device->m_queues[queueType];
    unsigned offset = queue.Count();
    queue.SetCount(offset + bytes);
    uint8_t* record = queue.Ptr() + offset;
    memcpy(record, &bytes, sizeof(bytes));
    return record;
}

void GrDeviceQueueAppendCopy(CGrDevice* device, unsigned queueType, const void* record, uint32_t bytes) {
    void* dest = GrDeviceQueueAppend(device, queueType, bytes);
    memcpy((uint8_t*)dest + sizeof(uint32_t), (const uint8_t*)record + sizeof(uint32_t), bytes - sizeof(uint32_t));
}

void* GrDeviceAllocCommand(uint32_t deviceId, unsigned type, uint32_t bytes) {
    ASSERT(type < GR_QUEUES);
    CGrDevice* device = static_cast<CGrDevice*>(IGrIdGetObject(DDI_ID_DEVICE, deviceId));
    return GrDeviceQueueAppend(device, type, bytes);
}

bool GrDeviceFlushQueues(CGrDevice* device) {
    // Flushes never nest: a driver must not flush from inside a hand-over.
    if (device->m_queueFlushing != GR_QUEUES)
        AssertFail("m_queueFlushing == GR_QUEUES", ASSERT_FILE, __LINE__);
    IGrIdSendNeededTextures(device->m_id);
    IGrTextureFlushUpdates();
    bool accepted = true;
    for (unsigned q = 0; q < GR_QUEUES; ++q) {
        device->m_queueFlushing = q;
        TArray<uint8_t>& queue = device->m_queues[q];
        if (!queue.Count())
            continue;
        uint32_t result = GrDeviceCallDriver(device->m_interfaceId, device->m_id, queue.Count(), queue.Ptr());
        // The count only: the queue keeps its storage for the next frame.
        queue.Trim(0);
        accepted = result == DDI_RESULT_OK;
    }
    device->m_queueFlushing = GR_QUEUES;
    IGrIdClearNeeded(device->m_id);
    return accepted;
}

uint32_t NullDdiEntry(uint32_t, uint32_t, const void*) {
    return DDI_RESULT_UNAVAILABLE;
}
