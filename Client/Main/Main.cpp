#include "Client/Main/Main.h"

#include "Base/Rtl/Product.h"

#include <stdio.h>

int MainRun(int argc, char** argv) {
    (void)argc;
    (void)argv;
    // Start-up, the event loop and the game are not built yet: say so plainly.
    printf("Tarnwold build %u: start-up is not built yet; nothing more to run.\n", RtlGetBuildId());
    return 0;
}
