#include "Engine/Model/ModelApi.h"

static bool s_retainUnused;

void ModelSetRetainUnused(unsigned retain) {
    s_retainUnused = retain != 0;
}

bool ModelGetRetainUnused() {
    return s_retainUnused;
}

void ModelShutdown() {
    // No preload record, unused model file or material cache exists until the model
    // runtime makes them.
}
