#include "Client/Ui/Game/AutoTourn/AtnViewParties.h"

static const PrefMapping s_sortModes[] = {{0, 0}, {1, 1}};

void AtnViewPartiesGetSortValues(const PrefMapping** table, unsigned* count) {
    *table = s_sortModes;
    *count = sizeof(s_sortModes) / sizeof(s_sortModes[0]);
}
