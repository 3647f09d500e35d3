#pragma once
// A CPU interpreter of vertex shader bytecode (the shader-model 1.1 instruction set and the
// few 2.0 additions the generated shaders could meet), in float, as an oracle for tests: the
// caller fills constant and input registers, runs the program on one vertex and reads the
// output registers with the components that were written.

#include <stddef.h>
#include <stdint.h>

#include <string>

struct ShaderOutput {
    float v[4];
    uint32_t mask;  // components written, bit k = component k
};

struct ShaderVertex {
    static constexpr uint32_t CONSTANTS = 1024;
    float c[CONSTANTS][4];
    float v[16][4];
    ShaderOutput oPos, oFog, oPts, oD[2], oT[8];
    uint32_t inputsDeclared;  // bit n: v n has a dcl
    uint32_t inputsRead;      // bit n: v n was read
    uint32_t tempsUsed;       // bit n: r n was written
    uint32_t instructions;    // executed, without dcl and def
};

// Zeroes every register and output.
void ShaderVertexClear(ShaderVertex* vertex);
// Runs the program once; false, with the reason, for a stream it cannot run (an unknown
// instruction, a register out of range, a temporary read before it is written).
bool ShaderInterpRun(const uint32_t* tokens, size_t count, ShaderVertex* vertex, std::string* error);
