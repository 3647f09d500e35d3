#pragma once
// The party client's calls of the character and mission clients: see PyCliParty.h.
#include "Client/Party/Cli/PyCliParty.h"
