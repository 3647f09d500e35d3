#pragma once
// The pre-game chapter scenes' base: the scene behind log-in and character selection, with
// the operations the pre-game frame calls and the pieces several chapters share (the camera
// set-up, the bird flock, the wind, the placement marker and the water's two passes).
//
// Start runs the chapter's load step and marks the scene loaded; Destroy runs the unload step
// only for a loaded scene, so a scene destroyed before it started releases nothing it never
// took. The two render lists are emptied every frame, never freed.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/MathTypes.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Map/MapWater.h"
#include "Engine/Model/ModelApi.h"

#include <stdint.h>
#include <vector>

class UiChModel;

constexpr unsigned PRE_BIRD_MODELS = 10;
constexpr uint32_t PRE_FLOCK_SEQUENCE = 0x3049478F;
constexpr uint32_t PRE_BIRD_SEQUENCE = 0x9D32401F;
constexpr uint32_t PRE_BIRD_KEY_FIRST = 0x5F84D798;
constexpr uint32_t PRE_BIRD_KEY_SECOND = 0x23EDD3;
constexpr uint32_t PRE_PLACEMENT_KEY = 0x8EBF;
// Model flags of most scene models, and of the ones the chapters name otherwise.
constexpr uint32_t PRE_MODEL_FLAGS = 0x22;
constexpr uint32_t PRE_MODEL_FLAGS_A2 = 0xA2;

// A model file of the data archive by its file id.
HModel PreModelCreate(uint32_t fileId, uint32_t flags);
// Closes a scene model and clears the handle; null is ignored.
void PreModelRelease(HModel* model);

// The flock model carries the birds' places as action points; each bird is its own model.
struct PreFlock {
    HModel flock = nullptr;
    HModel birds[PRE_BIRD_MODELS] = {};
    unsigned placed = 0;  // birds drawn by the last step
    bool warned = false;  // a flock with the wrong number of points is logged once
};

// The flock of the file plays the flock sequence with flockSequenceFlags; each bird, of the
// same file, plays the bird sequence, at its own size and phase.
void PreFlockCreate(PreFlock* flock, uint32_t fileId, uint32_t flockFlags, uint32_t birdFlags,
                    uint32_t flockSequenceFlags);
void PreFlockRelease(PreFlock* flock);
// Advances the flock by the seconds, then places and advances every bird it has a point for
// into the list (at most PRE_BIRD_MODELS; the others are not drawn). The scratch lists are
// emptied first.
void PreFlockStep(PreFlock* flock, float seconds, TArray<HGrModel>* list, TArray<Vec3>* points,
                  TArray<Vec3>* directions);

// A scene's water and the settings it updates with every frame.
struct PreWater {
    MapWater* water = nullptr;
    MapWaterSettings settings{};
};
// The replaced words of the water module's default settings.
struct PreWaterValues {
    float waveTextureScale, perturbationStrength, waveTextureSpeed, patternScale, patternSpeed, fresnel;
    float specularStrength, specularSize;
    uint8_t absorptionAlpha, patternAlpha;
};
void PreWaterCreate(PreWater* water, const PreWaterValues& values);
void PreWaterRelease(PreWater* water);

// The glow models take post-processing texture 6 as their blit texture 5 whenever it changes;
// they are drawn only while it exists.
struct PreGlow {
    HGrTexture seen = nullptr;
};
bool PreGlowUpdate(PreGlow* glow, HGrTexture texture, const HModel* models, unsigned count);

// The first action point of the key: its position, and its direction flattened and
// normalised. False (both zero) without one.
bool PreReadPoint(HModel model, uint32_t key, TArray<Vec3>* points, TArray<Vec3>* directions, Vec3* position,
                  Vec3* facing);
// A direction in the ground plane, normalised; (0, 1, 0) for one without length there.
Vec3 PreFlatten(const Vec3& direction);

// Sets the view to look from the eye to the target with the world's up (0, 0, -1). Centring
// moves both so that the eye stands over the origin; mirroring reflects both in z = 0.
void PreSetCamera(const Vec3& eye, const Vec3& target, bool centre, bool mirror);
// Points the model system's view at the screen centre of the current transforms.
void PrePointModelView();

// Colour bytes as the light and haze functions take them.
uint32_t PrePackColor(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3);
// The direction of a light given by its elevation and azimuth (radians).
Vec3 PreLightDirection(float elevation, float azimuth);

class PreEnvironment {
public:
    PreEnvironment(const PreEnvironment&) = delete;
    PreEnvironment& operator=(const PreEnvironment&) = delete;

    // Unloads when loaded, then frees the object.
    void Destroy();
    // Called in this order after creation. Start points the model view down +y, resets the
    // post-processing effects and loads; Activate makes the scene's settings current.
    void Start();
    void Activate();
    // value: the seconds since the last frame.
    void Render(float value, const Vec3& eye, const Vec3& target);
    // The selected preview, or null.
    void SetFocusModel(UiChModel* model);
    // The light zone for the characters, or 0 for the preview lights.
    virtual HGrLightZone GetLightZone() { return HGrLightZone(); }
    // The standing place of the characters and their facing (radians from +x toward +y).
    virtual void GetSlotPosition(Vec3* position, float* facing);
    // Non-zero: the scene sets the projection flag and keeps the right mouse button.
    virtual bool IsFixedCamera() { return false; }
    // The model material mode the scene needs: true for mode 1.
    virtual bool WantsMaterialMode() { return true; }
    // Non-zero when the scene gives its own camera (eye, target and a value: the field of view).
    virtual int QueryCamera(float value, Vec3* eye, Vec3* target, float* out);

    bool IsLoaded() const { return m_loaded; }
    bool IsReady() const { return m_ready; }
    UiChModel* GetFocusModel() const { return m_focus; }
    unsigned GetChapter() const { return m_chapter; }
    // What the last frame drew, for the checks: the main list's and the glow list's counts
    // before they were emptied.
    unsigned LastRenderCount() const { return m_lastRender; }
    unsigned LastGlowCount() const { return m_lastGlow; }

protected:
    explicit PreEnvironment(unsigned chapter);
    virtual ~PreEnvironment();
    virtual void Load() = 0;
    virtual void Unload() = 0;
    virtual void OnActivate() {}
    virtual void OnRender(float value, const Vec3& eye, const Vec3& target) = 0;
    virtual void OnSelectModel(UiChModel*) {}

    // Advances the wind clock by the seconds and hands the wind to the model system.
    void StepWind(float seconds);
    // Appends the selected preview's graphics models to the main list.
    void AddPreview();
    // The selected preview's graphics models lit by the shared preview lights.
    void LightPreview();
    // Captures the frustums of the main list from the index on, and of the whole glow list.
    void CaptureFrustums(unsigned from, bool glow);
    // Updates the post-processing manager (unless the scene already did), draws both lists
    // with the clear colour and empties them.
    void Present(float seconds, uint32_t clearColor, bool update = true);
    // The post-processing base level, and the base tint the first two chapters use.
    static void PostProcSetup(float level, bool tint);
    // The placement and facing from the main model's marker point, or zeros without one.
    void PlaceFromMarker(HModel model);
    // The main light, in the global zone: colour x k, secondary x ks, direction by its angles.
    void CreateMainLight(const uint8_t colour[3], float k, const uint8_t secondary[3], float ks, float elevation,
                         float azimuth);
    void ApplyMainLight(const uint8_t colour[3], float k, const uint8_t secondary[3], float ks);
    void ReleaseMainLight();
    // The haze (colour bytes, start, end) and the height haze every scene uses.
    static void SetHaze(uint32_t colour, float start, float end);
    // The water's update and, when it asks for one, its reflection pass over the models, the
    // selected preview, the birds and then the sky. Answers whether the pass ran: the main
    // pass then advances its models by 0 seconds.
    bool ReflectWater(PreWater* water, float seconds, const Vec3& eye, const Vec3& target, const HModel* models,
                      unsigned count, PreFlock* flock, HModel sky);

    TArray<HGrModel> m_render{64};
    TArray<HGrModel> m_glow{64};
    TArray<Vec3> m_points{21};
    TArray<Vec3> m_directions{21};
    HGrLight m_light = nullptr;
    Vec3 m_lightDirection{0, 0, 1};
    Vec3 m_placement{0, 0, 0};
    Vec3 m_facing{0, 0, 0};

private:
    UiChModel* m_focus = nullptr;
    unsigned m_chapter;
    bool m_ready = false;
    bool m_loaded = false;
    float m_windClock = 0;  // never reset while the scene lives
    unsigned m_lastRender = 0, m_lastGlow = 0;
    std::vector<HGrModel> m_preview;  // the preview's models, reused
};

// Chapter 1 to 4 for the PregameScene values 0, 1, 2 and any other.
unsigned PreChapterForScene(uint32_t sceneValue);
PreEnvironment* PreChapterCreate(unsigned chapter);

// The scenes' wind: blowing 5.6 long in the ground plane, turning with the scene's clock.
Vec3 PreChapter1WindAt(float clock);
