#pragma once
// The Direct3D 9 vertex declarations of a context, cached by content. Only the release the
// device's resets need exists so far.

struct Dx9Context;

// Releases every cached declaration (before every reset and at destruction).
void Dx9VertexDeclCacheDestroy(Dx9Context* context);
