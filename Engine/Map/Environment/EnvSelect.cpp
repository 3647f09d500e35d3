#include "Engine/Map/Environment/EnvSelect.h"

void EnvSelectAdd(TArray<EnvSelection>* selection, int32_t key, float weight) {
    for (unsigned i = 0; i < selection->Count(); ++i) {
        if ((*selection)[i].key == key) {
            (*selection)[i].weight += weight;
            return;
        }
    }
    selection->Add({key, weight});
}

void EnvSelectScale(TArray<EnvSelection>* selection, float total) {
    for (unsigned i = 0; i < selection->Count(); ++i)
        (*selection)[i].weight /= total;
}

void EnvSelectKeepHeaviest(TArray<EnvSelection>* selection) {
    unsigned count = selection->Count();
    if (count < 2)
        return;
    // Few entries: an insertion sort, stable and free of allocation.
    EnvSelection* e = selection->Ptr();
    for (unsigned i = 1; i < count; ++i) {
        EnvSelection moving = e[i];
        unsigned j = i;
        for (; j > 0 && e[j - 1].weight < moving.weight; --j)
            e[j] = e[j - 1];
        e[j] = moving;
    }
    if (count <= ENV_MAX_LAYERS)
        return;
    selection->Trim(ENV_MAX_LAYERS);
    float sum = e[0].weight + e[1].weight;
    // Two layers of weight 0 (targets on their edges) keep their weights rather than 0/0.
    if (sum > 0) {
        e[0].weight /= sum;
        e[1].weight /= sum;
    }
}

int32_t EnvSelectSignature(const TArray<EnvSelection>& selection) {
    uint32_t s = 0;
    for (unsigned i = 0; i < selection.Count(); ++i)
        s = s << 8 | (uint32_t)selection[i].key;
    return (int32_t)s;
}

bool EnvSelectKeysChanged(const TArray<EnvSelection>& selection, int32_t keys[ENV_MAX_LAYERS], uint32_t* count) {
    unsigned n = selection.Count() < ENV_MAX_LAYERS ? selection.Count() : ENV_MAX_LAYERS;
    bool changed = n != *count;
    for (unsigned i = 0; i < n; ++i) {
        changed |= keys[i] != selection[i].key;
        keys[i] = selection[i].key;
    }
    *count = n;
    return changed;
}
