#pragma once
// The registry of agent views: one view per agent id, the character and other lists, the
// spatial partition, the models handed back for closing, the camera and the agent-interface
// switches. Every view is registered here between its creation and removal.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/MathTypes.h"
#include "Engine/Model/ModelApi.h"

#include <stdint.h>

class CAgentView;
typedef HandleRec* HGrModel;

enum : uint32_t {
    AV_MANAGER_FLAG_CINEMATIC = 0x1,
    AV_MANAGER_FLAG_SPECTATING = 0x4,
};

// Agent ids the registry keeps views for; the agent model never hands out more.
constexpr uint32_t AV_MAX_AGENTS = 65536;
// World units around the camera eye within which views are drawn.
constexpr float AV_VISIBLE_RANGE = 5000;

void AvManagerInit();
void AvManagerShutdown();
// False (logged, the view not registered) for an agent id of AV_MAX_AGENTS or more.
bool AvManagerAddView(CAgentView* view);
// Unregisters and destroys the view.
void AvManagerRemoveView(CAgentView* view);
void AvManagerTick(float dt);
void AvManagerCollectModels(float dt, TArray<HGrModel>* models);
void AvManagerEnumAgents(uint32_t mask, TArray<uint32_t>* agents);
// Calls the function on every view the registry holds.
void AvManagerForEachView(void (*function)(CAgentView* view));
// rect {x0, y0, x1, y1} in world units.
void AvManagerFindAgents(const float rect[4], uint32_t mask, TArray<uint32_t>* agents);
// Applies both stored name filters to one view.
void AvManagerRefreshFilters(CAgentView* view);
void AvManagerSetNameFilter(uint32_t mask);
void AvManagerSetNearNameFilter(uint32_t mask);

CAgentView* ManagerFindAgent(uint32_t agent);
CAgentView* ManagerFindChar(uint32_t agent);
CAgentView* ManagerFindGadget(uint32_t agent);
CAgentView* ManagerFindItem(uint32_t agent);
// One past the highest registered agent id.
unsigned AvManagerGetViewSlots();

void AvManagerSetCamera(const Vec3& eye, const Vec3& target);
Vec3 AvGetCameraEye();
Vec2 AvManagerGetCameraLook();
float AvCameraDistance(const Vec3& point);
void AvManagerSetCameraAgent(uint32_t agent);
// The camera's agent while it has a view, else 0.
uint32_t AvManagerGetCameraAgent();
void AvManagerSetCameraMarker(uint32_t marker, const Vec3& viewPoint);
uint32_t AvManagerGetCameraMarker();
Vec3 AvManagerGetViewPoint();
void AvManagerSetViewPoint(const Vec3& point);

// The agent interface switch, counted: on while the counter is 0 or more.
void AvManagerDisableDraw();
void AvManagerEnableDraw();
bool AvManagerIsDrawEnabled();

void AvManagerReleaseModelLater(HModel model);
void AvManagerSetNumberStyle(int style);
int AvManagerGetNumberStyle();
uint32_t AvManagerTestFlags(uint32_t mask);
void AvManagerSetFlags(uint32_t mask, bool on);
void AvRefCountAlertAdd();
void AvRefCountAlertRelease();
bool AvRefCountAlertIsSet();

// Cursor picking: the nearest view of the mask whose body the ray from the screen point hits
// (else whose models it hits), null when none. The views the ray passes close to carry
// AV_FLAG_UNDER_CURSOR (none while the agent interface is off).
CAgentView* AvManagerPick(uint32_t mask, const Vec2& point);
void AvManagerClearCursorList();
unsigned AvManagerGetCursorCount();
// Keyboard targeting around the camera's agent: each step answers the chosen view (null when
// none, or when the camera's agent has no view). Repeated steps visit every candidate once
// before coming back; a step with another mask starts again.
CAgentView* AvManagerTargetNearest(uint32_t mask);
CAgentView* AvManagerTargetNext(uint32_t mask);
CAgentView* AvManagerTargetPrevious(uint32_t mask);
// direction +1 right, -1 left across the screen, wrapping to the far side.
CAgentView* AvManagerTargetOnScreen(uint32_t mask, int direction);
void AvManagerTargetClear();
// A view leaving the registry leaves the cycle; the current view moves on without a selection.
void AvManagerForgetTarget(CAgentView* view);
CAgentView* AvManagerGetTargetCycleCurrent();
// The visited list in order (at most max written); answers its length.
unsigned AvManagerGetTargetCycleVisited(CAgentView** out, unsigned max);
