#include "Base/Rtl/Product.h"

const char16_t* ProductGetCode() {
    return u"zo1";
}

const char* ProductGetCodeA() {
    return "zo1";
}

const char16_t* ProductGetShortName() {
    return u"Tn";
}

const char16_t* ProductGetName() {
    return u"Tarnwold";
}

uint32_t ProductGetNumber() {
    return 1;
}

uint32_t RtlGetBuildId() {
    return 38106;
}
