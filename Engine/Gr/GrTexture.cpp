#include "Engine/Gr/GrTexture.h"

void IGrTextureFlushUpdates() {
}
