#include "Engine/Model/ModelSound.h"

#include "Base/Os/Linux/Exe/OsPath.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Path.h"
#include "Base/Rtl/Str.h"
#include "Engine/Model/ModelInstance.h"
#include "Engine/Model/ModelLink.h"

// A file whose build-time model names itself, or a ring of such files, would build for ever.
constexpr unsigned MODEL_SPAWN_DEPTH_MAX = 4;
static unsigned s_spawnDepth;

void SpawnAttachEvent(CModel* model, int32_t time, const ModelFileAttachPair& pair) {
    const ModelSkeleton* skeleton = model->m_skel;
    if (pair.pathIndex >= skeleton->attachPaths.count)
        return;
    const char16_t* name = skeleton->attachPaths.names[pair.pathIndex];
    char16_t path[MODEL_PATH_MAX];
    unsigned stream = 0;
    if (ExtractArchiveFileId(skeleton->name, &stream)) {
        StrCopy(path, name, MODEL_PATH_MAX);
    } else {
        char16_t folder[MODEL_PATH_MAX];
        PathGetFolder(folder, skeleton->name, MODEL_PATH_MAX);
        PathCombine(path, MODEL_PATH_MAX, folder, name);
        PathFromString(path, path, MODEL_PATH_MAX);
    }
    if (s_spawnDepth >= MODEL_SPAWN_DEPTH_MAX) {
        LogWrite(LOG_TYPE_ERROR, "Model: attached models nest too deep; the next is not made");
        return;
    }
    ++s_spawnDepth;
    HModel attached = ModelCreateFromFile(path, {0, 0, 0});
    --s_spawnDepth;
    CModel* child = IModelGet(attached);
    if (child->m_skel->attachKey)
        IModelLink(model, child->m_skel->attachKey, child, time == MODEL_BUILD_EVENT_TIME ? 0u : (uint32_t)MODEL_LINK_FLAG_TRANSIENT);
    // The link keeps the child alive.
    HandleClose(attached);
}
