#pragma once
// The per-device record every OpenGL ES handler works on, one per device id, made by
// DDI_CMD_CREATE_CONTEXT and freed after DDI_CMD_DESTROY_CONTEXT (GlEntry.h). Fields are
// grouped by the module that owns them; a new context is zero-filled, then set up by the
// device module (GlDevice.h).

#include "Base/Rtl/Array.h"
#include "Base/Rtl/List.h"
#include "Engine/Gr/GrDdiServices.h"
#include "Engine/Gr/Gles3/GlBind.h"
#include "Engine/Gr/Gles3/GlBuffer.h"
#include "Engine/Gr/Gles3/GlShader.h"
#include "Engine/Gr/Gles3/GlTexture.h"

#include <stdint.h>
#include <unordered_map>

class Win32Window;
struct GlProgram;
struct GlProgramRegistry;

constexpr unsigned SHADER_RS_COUNT = 64;
constexpr unsigned SHADER_SAMPLER_STATE_COUNT = 32;
constexpr unsigned SHADER_TSS_COUNT = 32;
constexpr unsigned SHADER_MAX_STAGES = 7;
constexpr unsigned GL_SAMPLER_UNITS = 8;  // texture units 0-7; the depth sampler is on unit 8
constexpr unsigned GL_LIGHT_SLOTS = 32;
constexpr unsigned GL_ENGINE_CONSTANTS = 54;  // the uniform-location table's words

// The fragment programs' uniform block (std140, binding point 0).
struct GlFragmentRenderState {
    float textureFactor[4];
    float fogColor[4];
    float samplerBiases[2][4];
    float bumpEnvMat[8][4];
    float discardSettings[4];  // alpha test on, reference / 255 (-1 off), depth texture offered, -
};
static_assert(sizeof(GlFragmentRenderState) == 208);

struct GlLightSlot {
    uint32_t type;  // 0 directional, 1 omni
    float vector[3];  // direction or position
    float color[4];
    float color2[4];
    float inverseRange;
    float range;
};

// What the GL state holds now, as far as the draw changes it.
struct GlDrawState {
    uint32_t colorMask = 0xFFFFFFFF;
    uint32_t textureFactor = 0xFFFFFFFF;
    float polygonOffset = 0.0f;
    GLenum depthFunc = GL_LESS;
    uint32_t depthWrite = 1;
    uint32_t depthTest = 0;
    uint32_t frustumId = 0xFFFFFFFF;
    float cameraPosition[4] = {0, 0, 0, 1};
    int32_t material = -1;  // the batch's material item whose textures are bound
    uint32_t textureTestPass = 0;
    float ambient[4] = {};
    uint32_t dirLightCount = 0;
    int32_t dirLights[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    uint32_t pointLightCount = 0;
    int32_t pointLights[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    uint32_t itemFlags = 0;  // the last item flags, with the no-fog bit of haze off
    float projection[16] = {}, view[16] = {}, viewProjection[16] = {};
    int32_t shaderItem = -1;  // the batch's shader item of the run being drawn
    // shader selection (GlShader.h)
    GlShader* shader = nullptr;  // the object of the pass being drawn
    uint32_t pass = 0;
    GLuint fragmentShader = 0;  // set by BeginPass
    // The draw may discard (alpha test, depth texture offered): else the lean twin of the
    // fragment shader is drawn with (GlFragmentLean.h).
    bool fragmentDiscards = true;
    GLuint vertexShader = 0;  // set by GlSelectProgram
    GlProgram* program = nullptr;
    // per engine constant id: -1 unused, else location | vec4 rows << 16
    uint32_t locations[GL_ENGINE_CONSTANTS] = {};
};

struct GlTargetDepth {
    GLuint texture;
    int32_t width, height;
};

struct GlContext {
    // identity
    uint32_t devIndex;
    uint32_t capsWord;
    uint32_t displayRef;  // the creation counted a reference on the EGL display

    // EGL device (GlDevice.h)
    EGLContext devContext;
    EGLSurface devSurface;
    EGLConfig eglConfig;
    uint32_t surfaceIsWindow;  // an X11 window surface, else a pbuffer of the client size
    Win32Window* devWindow;
    uint32_t devMode;
    int32_t surfaceWidth, surfaceHeight;
    int32_t windowRect[4];
    int windowMonitor;
    uint32_t deferredChanges;
    uint32_t frameNumber;
    uint32_t textureBytesThisFrame;
    float maxAnisotropy;

    // frame state (GlDevice.h)
    uint32_t clipPlanes;
    TArray<DdiClipPlane> clipPlaneStore{16};
    uint32_t cursorTextureId;
    int32_t cursorHotSpot[2];
    uint32_t hazeOn;
    float hazeColor[4];
    uint32_t hazeColorArgb;
    float hazeRange[4];
    uint32_t hazeHeightOn;
    float hazeHeight[4];
    float viewportFractions[4];
    uint32_t devRenderTarget;
    uint32_t depthDisabled;
    GLuint targetFramebuffer;
    GLuint boundFramebuffer;
    GlTargetDepth targetDepthTexture;

    // lights (GlDraw.h)
    GlLightSlot lights[GL_LIGHT_SLOTS];

    // buffers (GlBuffer.h)
    uint32_t bufferFrame;
    struct GlBufferAllocator* bufferAllocator;  // made on first use
    TArray<GlGeosetArray> geosetArray{8};  // by geoset id
    TArray<GlProviderArray> providerArray{8};  // by geometry provider id
    GLuint bufferActiveArray;  // the vertex array bound now

    // drawing (GlDraw.h)
    uint32_t drawInBatch;
    GlDrawState drawSelected;
    uint32_t maxSkinGroups;

    // render states (GlRenderState.h)
    uint32_t renderStates[SHADER_RS_COUNT];
    uint64_t renderStateSet;
    uint64_t renderStateDriverOwned;
    uint32_t samplerSet[SHADER_MAX_STAGES];
    uint32_t samplerStates[SHADER_MAX_STAGES][SHADER_SAMPLER_STATE_COUNT];
    GlFragmentRenderState fragmentBlock;
    GLuint fragmentBuffer;
    GLuint boundUniformBuffer;
    GLuint samplers[GL_SAMPLER_UNITS];
    GLuint depthSampler;
    uint32_t activeTextureUnit;

    // shaders and programs (GlShader.h, GlProgramRegistry.h)
    TArray<GlShader*> shaderArray{64};  // by shader id; null where no object was made
    TList<GlShader> shaders{&GlShader::m_link};  // the objects of shaderArray, oldest first
    GlProgramRegistry* programRegistry;
    struct GlFragmentProgramCache* fragmentPrograms;  // GlFragmentProgram.h
    struct GlFragmentLeanSet* fragmentLean;  // GlFragmentLean.h
    uint32_t shaderQuality;
    int32_t swapInterval;  // the interval last asked of EGL
    uint32_t passFog;

    // textures (GlTexture.h)
    uint32_t textureDetail;
    TArray<GlTexture*> texArray{64};  // by texture id; null where no object was made
    TList<GlTexture> texList{&GlTexture::m_link};  // least recently used first
    uint32_t texSupported;  // bit per GR format
    uint32_t texSupportedRenderTargets;
    std::unordered_map<uint64_t, GlDepthTexture*> depthTextures;  // by height << 32 | width
    uint32_t texBoundIds[SHADER_MAX_STAGES];  // per unit; DDI_INVALID_ID for none
    uint32_t texBoundCount;  // units in use
};

// The services table copied from the latest context creation; shared by every context.
const IGrDdiServices& GlServices();
