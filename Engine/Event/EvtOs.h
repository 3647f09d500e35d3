#pragma once
// Operating-system input as engine events, for the interactive context: the pump polls
// input into its live queue, and every event it dispatches is noted first, so that the
// input state follows the events actually seen (replayed ones too).

struct EvtQueue;

void EventOsPoll(EvtQueue* queue);
void EventOsNote(unsigned id, const void* payload);
