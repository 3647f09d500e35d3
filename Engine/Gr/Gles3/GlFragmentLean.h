#pragma once
// The twin of a fragment shader without the alpha-test and depth-texture discards of its
// epilogue, for draws where neither is on. Those tests then discard nothing, so the twin
// colours every pixel as the full shader does; but a shader that can discard makes the
// rasteriser test depth after shading, and a software rasteriser then shades every hidden
// pixel too. Twins are compiled on first use and deleted with the shader they copy.
// Render thread only; the context must be current.

#include "Engine/Gr/Gles3/GlBind.h"

#include <string>

struct GlContext;

// The text of the twin: the full text with the two discard tests of the fragment epilogue
// taken out; false (and nothing written) for a text without that epilogue.
bool GlFragmentLeanText(const std::string& full, std::string* lean);

// The twin of a fragment shader made from its source, or the shader itself when the text
// has no epilogue to take out or the twin does not compile.
GLuint GlFragmentLean(GlContext* context, GLuint fragmentShader);

// Before a fragment shader is deleted: its twin goes with it.
void GlFragmentLeanForget(GlContext* context, GLuint fragmentShader);
void GlFragmentLeanDestroy(GlContext* context);

// Tests: draws take the full shaders while off (on at start), as before twins existed.
void GlFragmentLeanEnable(bool on);
bool GlFragmentLeanEnabled();
