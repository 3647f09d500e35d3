#include "Client/Account/Cli/AcctCliApi.h"

static bool s_startup;

void AccountCliMarkStartup() {
    s_startup = true;
}

bool AccountCliIsStartupMarked() {
    return s_startup;
}
