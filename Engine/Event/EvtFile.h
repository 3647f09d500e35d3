#pragma once
// Playback of a record file: a playback source that reads the whole file when attached
// and feeds its events to the context's replay queue.

class CEvtSource;

// A bad or foreign file stops the program when the source is attached.
CEvtSource* EvtFileCreate(const char16_t* file);
