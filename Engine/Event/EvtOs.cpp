#include "Engine/Event/EvtOs.h"

// The window and input layer is not connected yet: there is no input to read, and no
// input state to keep.

void EventOsPoll(EvtQueue* queue) {
    (void)queue;
}

void EventOsNote(unsigned id, const void* payload) {
    (void)id;
    (void)payload;
}
