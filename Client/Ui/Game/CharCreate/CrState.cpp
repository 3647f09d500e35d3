#include "Client/Ui/Game/CharCreate/CrState.h"

#include "Client/Ui/Game/CharCreate/CrContext.h"

uint32_t CrStateFraming(uint32_t state, bool* reached) {
    switch (state) {
    case CREATE_STATE_NAME: *reached = true; return 3;
    case CREATE_STATE_APPEARANCE: *reached = true; return 2;
    case CREATE_STATE_BODY: *reached = true; return 1;
    default: return *reached ? 3 : 0;
    }
}
