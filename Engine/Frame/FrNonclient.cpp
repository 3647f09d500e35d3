#include "Engine/Frame/FrNonclient.h"

#include "Engine/Frame/FrFrame.h"

void IFrameNonclientDestroy(Frame*) {}
