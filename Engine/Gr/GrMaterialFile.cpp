#include "Engine/Gr/GrMaterialFile.h"

void GrMaterialPollFiles() {
    // No material is created from a file yet, so the pending list stays empty.
}
