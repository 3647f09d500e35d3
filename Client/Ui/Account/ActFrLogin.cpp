#include "Client/Ui/Account/ActFrLogin.h"

static const PrefMapping s_loginMethods[] = {{0, 0}, {1, 1}, {2, 2}};

void ActFrLoginGetLoginMethodValues(const PrefMapping** table, unsigned* count) {
    *table = s_loginMethods;
    *count = sizeof(s_loginMethods) / sizeof(s_loginMethods[0]);
}
