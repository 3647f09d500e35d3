#include "Client/Ui/UiStartupData.h"

namespace {

constexpr UiLastTravel LAST_TRAVEL_NONE = {UI_LAST_TRAVEL_KIND_NONE, 880, -3, -1, 0};

UiLastTravel s_lastTravel = LAST_TRAVEL_NONE;

}  // namespace

void UiStartupDataInit() {
    s_lastTravel = LAST_TRAVEL_NONE;
}

void UiStartupDataShutdown() {
    s_lastTravel = LAST_TRAVEL_NONE;
}

UiLastTravel* UiStartupDataLastTravel() {
    return &s_lastTravel;
}
