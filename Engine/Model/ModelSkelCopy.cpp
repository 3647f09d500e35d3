#include "Engine/Model/ModelSkelCopy.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Engine/Model/ModelLoad.h"

namespace {

// Every data array of a skeleton, paired with the same array of another skeleton.
template <class F>
void VisitArrays(ModelSkeleton* a, ModelSkeleton* b, F f) {
    f(a->sequences, b->sequences);
    f(a->markers, b->markers);
    f(a->soundEffects, b->soundEffects);
    f(a->soundPaths.block, b->soundPaths.block);
    f(a->attachTimes, b->attachTimes);
    f(a->attachPairs, b->attachPairs);
    f(a->deformers.block, b->deformers.block);
    f(a->bones, b->bones);
    f(a->boneKeys, b->boneKeys);
    f(a->visTracks.block, b->visTracks.block);
    f(a->texAnims, b->texAnims);
    f(a->texAnimKeys, b->texAnimKeys);
    for (unsigned i = 0; i < 5; ++i)
        f(a->keyLists[i].block, b->keyLists[i].block);
    f(a->actionPoints, b->actionPoints);
    f(a->attachPaths.block, b->attachPaths.block);
    f(a->animFiles.block, b->animFiles.block);
    f(a->m_lineage, b->m_lineage);
    f(a->cameras.block, b->cameras.block);
}

void CopyList(ModelRecordList* to, const ModelRecordList& from) {
    to->count = from.count;
    to->records = from.records;
}
void CopyList(ModelNameList* to, const ModelNameList& from) {
    to->count = from.count;
    to->names = from.names;
}

// Every data field of the source into the copy, whose arrays become the source's.
void CopyData(ModelSkeleton* to, ModelSkeleton* from) {
    to->m_skeletonFlags = from->m_skeletonFlags;
    to->modelSignature = from->modelSignature;
    to->visSignature = from->visSignature;
    to->classFlags = from->classFlags;
    for (unsigned i = 0; i < 3; ++i)
        to->cylinders[i] = from->cylinders[i];
    to->m_seqCount = from->m_seqCount;
    to->markerCount = from->markerCount;
    to->soundEffectCount = from->soundEffectCount;
    to->soundEffectExtraCount = from->soundEffectExtraCount;
    CopyList(&to->soundPaths, from->soundPaths);
    to->attachEventCount = from->attachEventCount;
    CopyList(&to->deformers, from->deformers);
    to->m_geoAnimCount = from->m_geoAnimCount;
    to->chunkFlags = from->chunkFlags;
    to->m_visTrackCount = from->m_visTrackCount;
    CopyList(&to->visTracks, from->visTracks);
    to->texAnimCount = from->texAnimCount;
    for (unsigned i = 0; i < 5; ++i)
        CopyList(&to->keyLists[i], from->keyLists[i]);
    to->actionPointCount = from->actionPointCount;
    to->attachKey = from->attachKey;
    to->attachScale = from->attachScale;
    to->impostorDistance = from->impostorDistance;
    CopyList(&to->attachPaths, from->attachPaths);
    CopyList(&to->animFiles, from->animFiles);
    to->lineageCount = from->lineageCount;
    CopyList(&to->cameras, from->cameras);
    VisitArrays(to, from, [](auto& mine, auto& theirs) {
        ASSERT(!mine);
        mine.reset(theirs.get());
    });
}

// A copy of one animation-file record of the source's lineage.
ModelSkeleton* CopyLineage(ModelSkeleton* record) {
    ASSERT(record);
    ASSERT(!record->m_parent);
    ModelSkeleton* copy = new ModelSkeleton(record->name);
    copy->m_parent = record;
    ModelFileDataAddRef(record);
    ModelFileDataAddRef(copy);
    CopyData(copy, record);
    return copy;
}

}  // namespace

ModelSkeleton* ModelSkeletonCopy(ModelSkeleton* source) {
    ASSERT(!source->m_parent);
    ModelSkeleton* copy = new ModelSkeleton(source->name);
    copy->m_parent = source;
    ModelFileDataAddRef(source);
    CopyData(copy, source);
    if (source->lineageCount) {
        copy->m_lineage.release();
        copy->m_lineage.reset(new ModelSkeleton*[source->lineageCount + 1]());
        for (uint32_t i = 0; i < source->lineageCount; ++i)
            copy->m_lineage[i] = CopyLineage(source->m_lineage[i]);
    }
    return copy;
}

void ModelSkeletonFreeCopy(ModelSkeleton* copy) {
    ModelSkeleton* parent = copy->m_parent;
    ASSERT(parent);
    VisitArrays(copy, parent, [](auto& mine, auto& theirs) {
        if (mine.get() == theirs.get())
            (void)mine.release();
    });
    // A lineage array of its own holds references on its records; the parent's does not
    // hold them for this copy.
    if (!copy->m_lineage)
        copy->lineageCount = 0;
    copy->Unload();
    copy->m_parent = nullptr;
    ModelFileDataRelease(parent, false);
}

void ModelSkeletonReset(ModelSkeleton* copy) {
    ModelSkeleton* parent = copy->m_parent;
    ASSERT(parent);
    ModelFileDataAddRef(parent);
    const uint32_t count = parent->lineageCount;
    ModelSkeleton** lineage = new ModelSkeleton*[count + 1]();
    for (uint32_t i = 0; i < count; ++i) {
        ModelSkeleton* record = copy->m_lineage[i];
        ModelSkeleton* itsParent = record->m_parent;
        ASSERT(!parent->m_lineage[i]->m_parent);
        ASSERT(itsParent);
        ModelFileDataAddRef(record);
        ModelFileDataAddRef(itsParent);
        ModelSkeletonFreeCopy(record);
        CopyData(record, itsParent);
        record->m_parent = itsParent;
        lineage[i] = record;
    }
    ModelSkeletonFreeCopy(copy);
    CopyData(copy, parent);
    copy->m_parent = parent;
    (void)copy->m_lineage.release();
    copy->m_lineage.reset(lineage);
}
