#pragma once
// The model module's life: whether model data outlive their last instance, and the
// shutdown that frees every cached model file, preload and material. Instances, their build
// and the file cache come with the model runtime.

// Any non-zero value keeps unused model data cached until they expire.
void ModelSetRetainUnused(unsigned retain);
bool ModelGetRetainUnused();
// After the quit handler's last use of models.
void ModelShutdown();
