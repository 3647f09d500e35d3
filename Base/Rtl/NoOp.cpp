#include "Base/Rtl/NoOp.h"

void NoOpFunction(...) {}
