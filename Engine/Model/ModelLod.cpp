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
