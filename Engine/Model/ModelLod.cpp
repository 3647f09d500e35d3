#include "Engine/Model/ModelLod.h"

static int s_fullDetail;
static int s_suppressImpostors;

void ModelForceFullDetail(bool on) {
    s_fullDetail += on ? 1 : -1;
}

void ModelSuppressImpostors(bool on) {
    s_suppressImpostors += on ? 1 : -1;
}

int ModelGetFullDetailCount() {
    return s_fullDetail;
}

int ModelGetImpostorSuppressCount() {
    return s_suppressImpostors;
}

// --- The model view stack at its least.
static Vec3 s_viewPosition, s_viewDirection;

void ModelViewSet(Vec3 position, Vec3 direction) {
    s_viewPosition = position;
    s_viewDirection = direction;
}
