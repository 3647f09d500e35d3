#include "Engine/Gr/GrMaterialProgram.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Mem.h"
#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Str.h"

#include <string.h>

namespace {

struct NamedConstant {
    char* name;
    uint32_t registerCount;
};

}  // namespace

// Live programs, for sharing by bytecode; they hold no reference.
static TArray<GrMaterialProgram*> s_programs{16};
// Indexed by constant id; entries are never removed.
static TArray<NamedConstant> s_constants{64};
// The names go with the table at exit, whoever registered last (a test, a frame after a
// shutdown); the table alone would drop the pointers and leave the names behind.
static struct ConstantsAtExit {
    ~ConstantsAtExit();
} s_constantsAtExit;

static uint32_t KindOf(uint32_t programKind) {
    return programKind == GR_MATERIAL_PROGRAM_PIXEL ? DDI_ID_PIXEL_PROGRAM : DDI_ID_VERTEX_PROGRAM;
}

GrMaterialProgram::GrMaterialProgram(uint32_t kind, uint32_t size, const void* data, uint32_t constantCount,
                                     const char* const* constants)
    : m_kind(kind) {
    m_bytecode.Add((const uint8_t*)data, size);
    m_constantNames.SetCount(constantCount);
    for (uint32_t i = 0; i < constantCount; ++i)
        m_constantNames[i] = StrDupA(constants[i] ? constants[i] : "");
}

GrMaterialProgram::~GrMaterialProgram() {
    for (unsigned i = 0; i < s_programs.Count(); ++i)
        if (s_programs[i] == this) {
            s_programs.DeleteUnordered(i);
            break;
        }
    for (unsigned i = 0; i < m_constantNames.Count(); ++i)
        MemFree(m_constantNames[i]);
}

HGrMaterialProgram GrMaterialProgramCreate(uint32_t kind, uint32_t size, const void* data, uint32_t constantCount,
                                           const char* const* constants) {
    ASSERT(size);
    ASSERT(data);
    if (constantCount && !constants)
        AssertFail("!constantCount || constants", ASSERT_FILE, __LINE__);
    GrMaterialProgram* program = nullptr;
    for (unsigned i = 0; i < s_programs.Count() && !program; ++i) {
        GrMaterialProgram* p = s_programs[i];
        if (p->m_type == KindOf(kind) && p->m_bytecode.Count() == size && !memcmp(p->m_bytecode.Ptr(), data, size))
            program = p;
    }
    if (!program) {
        program = new GrMaterialProgram(kind, size, data, constantCount, constants);
        IGrIdObjectAssignId(program, KindOf(kind));
        s_programs.Add(program);
    }
    ASSERT(PropIsInteractive());
    return HandleCreate(program, "HGrMaterialProgram", GR_MATERIAL_PROGRAM_ACCESS_KEY);
}

GrMaterialProgram* IGrMaterialProgramGet(HGrMaterialProgram program) {
    GrMaterialProgram* ptr = static_cast<GrMaterialProgram*>(HandleGetObject(program, GR_MATERIAL_PROGRAM_ACCESS_KEY));
    ASSERT(ptr);
    return ptr;
}

template <uint32_t KIND>
void IGrProgramGetData(uint32_t programId, uint32_t* byteCount, const void** bytes, uint32_t* constantCount,
                       const char* const** constantNames) {
    GrMaterialProgram* program = static_cast<GrMaterialProgram*>(IGrIdGetObject(KIND, programId));
    *byteCount = program->m_bytecode.Count();
    *bytes = program->m_bytecode.Ptr();
    *constantCount = program->m_constantNames.Count();
    *constantNames = program->m_constantNames.Count() ? program->m_constantNames.Ptr() : nullptr;
}

template void IGrProgramGetData<DDI_ID_PIXEL_PROGRAM>(uint32_t, uint32_t*, const void**, uint32_t*,
                                                      const char* const**);
template void IGrProgramGetData<DDI_ID_VERTEX_PROGRAM>(uint32_t, uint32_t*, const void**, uint32_t*,
                                                       const char* const**);

uint32_t GrMaterialConstantRegister(const char* name, uint32_t registerCount) {
    ASSERT(name);
    for (unsigned id = 0; id < s_constants.Count(); ++id) {
        NamedConstant& c = s_constants[id];
        if (StrCmpA(c.name, name))
            continue;
        if (c.registerCount != registerCount) {
            LogWrite(LOG_TYPE_ERROR, "Constant %s already specified as %u registers not %u.", name, c.registerCount,
                     registerCount);
            if (registerCount < c.registerCount)
                c.registerCount = registerCount;
        }
        return id;
    }
    return s_constants.Add({StrDupA(name), registerCount});
}

uint32_t GrMaterialConstantGet(const char* name) {
    return GrMaterialConstantRegister(name, 1);
}

const char* GrMaterialConstantGetName(uint32_t id) {
    return id < s_constants.Count() ? s_constants[id].name : "";
}

uint32_t GrMaterialConstantGetRegisterCount(uint32_t id) {
    return id < s_constants.Count() ? s_constants[id].registerCount : 0;
}

void IGrMaterialConstantShutdown() {
    for (unsigned id = 0; id < s_constants.Count(); ++id)
        MemFree(s_constants[id].name);
    s_constants.Clear();
}

ConstantsAtExit::~ConstantsAtExit() {
    IGrMaterialConstantShutdown();
}
