#pragma once
// The Direct3D 9 shader state of a context: its shader objects and the device state the
// shaders start from. Only the hooks of the device's life and of the dispatch exist so far;
// no shader object is made yet.

#include <stdint.h>

struct Dx9Context;

void Dx9ShaderDestroyAll(Dx9Context* context);
// Sets the device state the shaders start from (after a reset and on quality changes).
void Dx9ShaderInitState(Dx9Context* context);
void Dx9ShaderResetState(Dx9Context* context);
// DDI_CMD_FREE_ID of a shader.
void Dx9ShaderFree(Dx9Context* context, uint32_t shaderId);
// DDI_CMD_VALIDATE_MATERIAL on a working device; DDI_RESULT_NOT_IMPLEMENTED until shaders
// can be built.
uint32_t Dx9ShaderValidate(Dx9Context* context, uint32_t shaderId);
