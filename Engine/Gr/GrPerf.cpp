#include "Engine/Gr/GrPerf.h"

unsigned GrPerfGetCounter(unsigned, unsigned) {
    return 0;
}
