#include "Engine/Gr/GrTextureCube.h"

static unsigned s_cubeFrame;

void IGrTextureCubeEndFrame() {
    ++s_cubeFrame;
    // The load queue is empty: no cube texture is read from a file yet.
}

unsigned IGrTextureCubeGetFrame() {
    return s_cubeFrame;
}
