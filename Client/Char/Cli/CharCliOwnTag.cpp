#include "Client/Char/Cli/CharCliOwnTag.h"

#include "Client/Char/Cli/ChCliContext.h"

bool CharCliIsOwnTagHidden() {
    return ICharCliGetContext()->ownTagHidden;
}

void CharCliSetOwnTagHidden(bool hidden) {
    ICharCliGetContext()->ownTagHidden = hidden;
}
