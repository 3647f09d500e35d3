// The collect pass lives with the grids it borrows (ZnMap).
#include "Engine/Map/Zones/ZnPlacements.h"
