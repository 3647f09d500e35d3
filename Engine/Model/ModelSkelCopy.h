#pragma once
// Skeleton copies: a skeleton record that a composite may change, sharing its source's
// arrays until it is given arrays of its own. A copy holds a reference on its source (its
// parent) and on a copy of each of the source's animation-file records.

class ModelSkeleton;

// A new copy with no references of its own; the source must not be a copy.
ModelSkeleton* ModelSkeletonCopy(ModelSkeleton* source);
// The copy's own arrays freed and its data its parent's again, the lineage copies likewise.
void ModelSkeletonReset(ModelSkeleton* copy);
// Frees the arrays of the copy that are not its parent's, releases its lineage copies when
// its lineage array is its own, and releases the parent (run when a copy is destroyed).
void ModelSkeletonFreeCopy(ModelSkeleton* copy);
