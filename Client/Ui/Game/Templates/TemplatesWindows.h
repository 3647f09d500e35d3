#pragma once
// The template windows: code, load, manage and save.
// Each is a window that is created, asks to close through the framework's close request and
// is destroyed with its host; what it shows inside comes with its own module.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

uint32_t TemplatesCodeProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t TemplatesLoadProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t TemplatesManageProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t TemplatesSaveProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
