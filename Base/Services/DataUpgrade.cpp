#include "Base/Services/DataUpgrade.h"

unsigned DataUpgradeVersions(unsigned bytes, const void* data, unsigned fromVersion, unsigned toVersion,
                             const DataUpgradeStep* steps, void* argument, TArray<uint8_t>* output) {
    TArray<uint8_t> scratch(DATA_UPGRADE_SCRATCH_STEP);
    // Outputs alternate between the two arrays; the first goes to the one not being read.
    TArray<uint8_t>* target = data == output->Ptr() && output->Count() ? &scratch : output;
    const uint8_t* current = (const uint8_t*)data;
    unsigned currentBytes = bytes;
    unsigned version = fromVersion;
    while (version < toVersion && steps[version]) {
        target->Trim(0);
        if (!steps[version](currentBytes, current, argument, target))
            break;
        current = target->Ptr();
        currentBytes = target->Count();
        target = target == output ? &scratch : output;
        ++version;
    }
    if (current != output->Ptr() || currentBytes != output->Count()) {
        if (current == output->Ptr()) {
            output->Trim(currentBytes);
        } else {
            output->Trim(0);
            output->Add(current, currentBytes);
        }
    }
    return version;
}
