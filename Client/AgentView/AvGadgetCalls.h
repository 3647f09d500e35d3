#pragma once
// What the gadget client asks of a gadget's view: open and close with the state word, the
// launch animation, colour, team and the marked look. At their start here: each call is kept
// per agent for the gadget view to show; a call naming an agent without a gadget view is
// logged and dropped (these follow server messages).

#include <stdint.h>

struct AvGadgetState {
    uint32_t state;  // the last open or close state word
    bool open;
    uint32_t launches;
    uint32_t colour;
    uint32_t teamToken;
    bool marked;
};

void AvGadgetActivate(uint32_t agent, uint32_t state);
void AvGadgetDeactivate(uint32_t agent, uint32_t state);
void AvGadgetLaunch(uint32_t agent);
void AvGadgetSetColor(uint32_t agent, uint32_t colour);
void AvGadgetSetTeam(uint32_t agent, uint32_t teamToken);
void AvGadgetSetDisabled(uint32_t agent, bool marked);
// Null for an agent without a gadget view or that no call named.
const AvGadgetState* AvGadgetGetState(uint32_t agent);
