#include "Client/Composite/CpsApi.h"

#include "Client/Composite/CpsData.h"

void CompositeInit() {
    CompositeDataLoad(COMPOSITE_DATA_FILE_ID);
}

void CompositeShutdown() {
    // No composite model, texture cache or controlled player's composite exists yet; the
    // data stay until the process ends.
}

void CompositeUpdate() {
    // No composite holds pending work until the composite models exist.
}
