#pragma once
// The OpenGL ES shader objects and programs. No shader object is built yet; destroying them
// already takes the program registry and the render-state samplers along, as every shader
// rebuild and the device's end need.

#include <stdint.h>

struct GlContext;

void GlShaderDestroyAll(GlContext* context);
void GlShaderFree(GlContext* context, uint32_t shaderId);
uint32_t GlShaderValidate(GlContext* context, uint32_t shaderId);
