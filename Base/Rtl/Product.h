#pragma once
// The product's names and the build number.

#include <stdint.h>

const char16_t* ProductGetCode();      // "zo1"
const char* ProductGetCodeA();         // "zo1"
const char16_t* ProductGetShortName(); // "Tn": file and log names
const char16_t* ProductGetName();      // "Tarnwold": window and installer texts
uint32_t ProductGetNumber();           // 1
uint32_t RtlGetBuildId();              // crash reports, recordings, protocol headers
