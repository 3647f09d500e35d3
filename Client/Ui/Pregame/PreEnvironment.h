#pragma once
// The pre-game chapter scenes' base: the scene behind log-in and character selection, with
// the operations the pre-game frame calls. Start runs the chapter's load step and marks the
// scene loaded; Destroy runs the unload step only for a loaded scene, so a scene destroyed
// before it started releases nothing it never took.
//
// The chapters' own drawing is at its least here: each takes a reference on the character
// preview lights while loaded and stands its characters at the origin.

#include "Base/Rtl/MathTypes.h"
#include "Engine/Gr/GrLight.h"

#include <stdint.h>

class UiChModel;

class PreEnvironment {
public:
    PreEnvironment(const PreEnvironment&) = delete;
    PreEnvironment& operator=(const PreEnvironment&) = delete;

    // Unloads when loaded, then frees the object.
    void Destroy();
    // Called in this order after creation.
    void Start();
    void Activate();
    // value: the seconds since the last frame.
    void Render(float value, const Vec3& eye, const Vec3& target);
    virtual void SetFocusModel(UiChModel* model) { m_focus = model; }
    // The light zone for the characters, or 0 for the preview lights.
    virtual HGrLightZone GetLightZone() { return HGrLightZone(); }
    // The standing place of the characters and their facing (radians).
    virtual void GetSlotPosition(Vec3* position, float* facing);
    // Non-zero: the scene sets the projection flag and keeps the right mouse button.
    virtual bool IsFixedCamera() { return false; }
    virtual bool WantsMaterialMode() { return false; }
    // Non-zero when the scene gives its own camera (eye, target and a value: the field of view).
    virtual int QueryCamera(float value, Vec3* eye, Vec3* target, float* out);

    bool IsLoaded() const { return m_loaded; }
    UiChModel* GetFocusModel() const { return m_focus; }
    unsigned GetChapter() const { return m_chapter; }

protected:
    explicit PreEnvironment(unsigned chapter) : m_chapter(chapter) {}
    virtual ~PreEnvironment() = default;
    virtual void Load() = 0;
    virtual void Unload() = 0;
    virtual void OnActivate() {}
    virtual void OnRender(float value, const Vec3& eye, const Vec3& target) = 0;

private:
    UiChModel* m_focus = nullptr;
    unsigned m_chapter;
    bool m_loaded = false;
};

// Chapter 1 to 4 for the PregameScene values 0, 1, 2 and any other.
unsigned PreChapterForScene(uint32_t sceneValue);
PreEnvironment* PreChapterCreate(unsigned chapter);

// The first chapter's wind: the scene's clock advances by the frame's seconds and the wind
// blows 5.6 long in the ground plane, turning with the clock.
Vec3 PreChapter1WindAt(float clock);
