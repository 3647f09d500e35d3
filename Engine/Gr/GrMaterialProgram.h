#pragma once
// Material programs and named constants. A program is compiled pixel or vertex shader
// bytecode with the names of the constants it reads; programs are shared by bytecode. A
// named constant is a process-wide small id for a shader constant's name, by which the
// device stores its value and the drivers bind it.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/Handle.h"
#include "Engine/Gr/GrId.h"

#include <stdint.h>

typedef HandleRec* HGrMaterialProgram;

constexpr uint32_t GR_MATERIAL_PROGRAM_ACCESS_KEY = HandleKey("grmp");

enum : uint32_t {
    GR_MATERIAL_PROGRAM_PIXEL = 0,  // any other kind is a vertex program
};

class GrMaterialProgram : public CGrIdObject {
public:
    GrMaterialProgram(uint32_t kind, uint32_t size, const void* data, uint32_t constantCount,
                      const char* const* constants);
    ~GrMaterialProgram() override;

    TArray<uint8_t> m_bytecode;
    uint32_t m_kind;
    TArray<char*> m_constantNames;
};

// Equal bytecode of the same kind gives the same program, with the constant names it was
// first made with.
HGrMaterialProgram GrMaterialProgramCreate(uint32_t kind, uint32_t size, const void* data, uint32_t constantCount,
                                           const char* const* constants);
GrMaterialProgram* IGrMaterialProgramGet(HGrMaterialProgram program);

// Driver services, one per program kind (DDI_ID_PIXEL_PROGRAM, DDI_ID_VERTEX_PROGRAM).
// Without constant names the count and the array are 0.
template <uint32_t KIND>
void IGrProgramGetData(uint32_t programId, uint32_t* byteCount, const void** bytes, uint32_t* constantCount,
                       const char* const** constantNames);

// Finds or registers a constant. A name already registered with another register count is
// logged and keeps the smaller count.
uint32_t GrMaterialConstantRegister(const char* name, uint32_t registerCount);
uint32_t GrMaterialConstantGet(const char* name);  // one register
// "" for an id never handed out.
const char* GrMaterialConstantGetName(uint32_t id);
uint32_t GrMaterialConstantGetRegisterCount(uint32_t id);  // 0 for an id never handed out
// Forgets every constant; the next one registered gets id 0 again. For exit and tests.
void IGrMaterialConstantShutdown();
