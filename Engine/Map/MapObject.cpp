#include "Engine/Map/MapObject.h"

#include "Base/Rtl/Prop.h"

MapObject* MapGetCurrent() {
    return (MapObject*)PropGetSlot(PROP_SLOT_MAP);
}
