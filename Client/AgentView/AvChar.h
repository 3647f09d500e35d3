#pragma once
// Character views: the view of every character agent, non-player or player. At its start
// here: the record a character view keeps, its shown copy of the character data, the camera
// character's view point, its model collection, and the module's start and end.

#include "Client/AgentView/AvAgent.h"
#include "Client/AgentView/AvCharData.h"

// The allegiance of a character the character client has told nothing about.
constexpr uint8_t AV_ALLEGIANCE_UNKNOWN = 7;

class CCharView : public CAgentView {
public:
    CCharView(uint32_t agentId, uint32_t classId, uint32_t playerId, uint8_t allegiance);
    void Update(float dt) override;
    bool CollectModels(bool culled, float dt, TArray<HGrModel>* models) override;

    uint32_t m_classId;
    uint32_t m_playerId;
    uint8_t m_allegiance;
    bool m_isCamera = false;
    uint8_t m_comboState = 0;
    // The agent's record (the server's latest word) and the state as shown.
    IAgentView::CCharData* m_charData;
    IAgentView::CCharData m_dataVisible;
};

// Plays the effect model file on the character; the effect models come with the character
// view's effects, and until then nothing is shown.
void CharViewPlayEffectName(CCharView* view, const char16_t* path, uint32_t mode);
// The camera follows the character (or no longer): the camera character carries the view
// point with it.
void CharViewSetCameraAgent(CCharView* view, bool on);

// Until the character view's effect queue shows them in their turn, these show at once: the
// combo state reaches the interface, the allegiance the selection module.
void CharViewSetComboState(CCharView* view, uint8_t state);
void CharViewSetAllegiance(CCharView* view, uint8_t allegiance);

void CharViewStartup();
void CharViewShutdown();
