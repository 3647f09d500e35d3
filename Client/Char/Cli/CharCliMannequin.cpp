// The mannequins' messages: the figures themselves are the agent views'.

#include "Client/AgentView/AvMannequin.h"
#include "Client/Char/Cli/ChCliApi.h"

#include <stdint.h>

void CharCliOnMannequinSet(uint32_t mannequin, uint32_t appearance, uint32_t count, uint32_t id0, uint32_t id1,
                           uint32_t id2, uint32_t id3, uint32_t id4, uint32_t colour0, uint32_t colour1,
                           uint32_t colour2, uint32_t colour3, uint32_t colour4, uint32_t dye0, uint32_t dye1,
                           uint32_t dye2, uint32_t dye3, uint32_t dye4) {
    const uint32_t ids[AV_MANNEQUIN_ITEMS] = {id0, id1, id2, id3, id4};
    const uint32_t colours[AV_MANNEQUIN_ITEMS] = {colour0, colour1, colour2, colour3, colour4};
    const uint8_t dyes[AV_MANNEQUIN_ITEMS] = {(uint8_t)dye0, (uint8_t)dye1, (uint8_t)dye2, (uint8_t)dye3,
                                              (uint8_t)dye4};
    AvMannequinSet(mannequin, appearance, count, ids, colours, dyes);
}

void CharCliOnMannequinRemove(uint32_t mannequin) {
    AvMannequinRemove(mannequin);
}

void CharCliOnMannequinPlace(uint32_t mannequin, const float* position, float facingX, float facingY) {
    const float facing[2] = {facingX, facingY};
    AvMannequinPlace(mannequin, position, facing);
}
