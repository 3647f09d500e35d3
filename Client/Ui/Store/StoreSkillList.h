#pragma once
// The list of the skills a store skill pack holds: one group per campaign and profession (a
// header, then lines of two skills with their icons and names), the names decoded one by one
// and each group sorted by name once all of its names have come. The details page asks it
// to fill for a row and prints the two counts it reports.

#include "Client/Ui/Store/StoreSkillPack.h"
#include "Base/Rtl/Handle.h"
#include "Engine/Frame/FrMsg.h"

#include <stdint.h>
#include <vector>

constexpr unsigned STORE_SKILL_NAME_CHARS = 128;
constexpr unsigned STORE_SKILL_GROUPS = STORE_SKILL_CAMPAIGNS * STORE_SKILL_PROFESSIONS;

struct StoreSkillRecord {
    uint32_t campaign;
    char16_t name[STORE_SKILL_NAME_CHARS];  // empty until decoded
    uint32_t profession;
    uint32_t skillId;  // 0 in the empty half of a line
};

// Core skills and campaign skills listed (with-core form), or 0 and every skill listed
// (campaign-only form).
struct StoreSkillCounts {
    uint32_t a, b;
};

// The list's records by group (index campaign x 11 + profession) and the items it made.
struct StoreSkillListModel {
    uint32_t itemCount = 0;
    bool present[STORE_SKILL_GROUPS] = {};
    bool headerShown[STORE_SKILL_GROUPS] = {};
    std::vector<StoreSkillRecord> records[STORE_SKILL_GROUPS];
    // Whether each record's name has come, by skill id: an empty decoded text counts, so its
    // group still completes.
    std::vector<uint32_t> waiting[STORE_SKILL_GROUPS];
};

// Empties the model and fills it with the pack's groups for the row; a row that is no pack
// leaves it empty with counts of 0. decode, when given, is asked for every record's name.
StoreSkillCounts StoreSkillListBuild(StoreSkillListModel* model, uint32_t rowId,
                                     void (*decode)(void* user, uint32_t key, uint32_t nameTextId) = nullptr,
                                     void* user = nullptr);
// A decoded name; true when it completed its group (which is then sorted by name). A key
// that names no record of the model changes nothing.
bool StoreSkillListNameArrived(StoreSkillListModel* model, uint32_t key, const char16_t* text);
// The lines in item order: each gets its item code and two records (an odd group's last line
// a copy of its last record and an empty one).
void StoreSkillListWalkLines(const StoreSkillListModel& model,
                             void (*line)(void* user, uint32_t itemCode, const StoreSkillRecord pair[2]), void* user);

// The list frame: child 1 its title, child 0 the scroll view whose page is the frame list.
// Control message STORE_SKILL_LIST_MSG_FILL (wparam: row, lparam: StoreSkillCounts* out).
enum : uint32_t {
    STORE_SKILL_LIST_MSG_FILL = FRAME_MSG_EX,
    STORE_SKILL_LINE_MSG_SET = FRAME_MSG_EX,  // wparam: const StoreSkillRecord[2]
};
enum : uint32_t {
    STORE_SKILL_LIST_CHILD_VIEW = 0,
    STORE_SKILL_LIST_CHILD_TITLE = 1,
};
constexpr uint32_t STORE_SKILL_NAME_ELITE = 0xffe6b932, STORE_SKILL_NAME_PLAIN = 0xfff0f0f0;
constexpr uint32_t STORE_ART_SKILL_OVERLAYS = 104946;

uint32_t StoreSkillList(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t StoreSkillListHeader(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t StoreSkillLine(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);

// Tests: the list's frame list, a line's skill ids, a name child's colour.
uint32_t IStoreSkillListGetList(uint32_t listFrame);
const StoreSkillListModel* IStoreSkillListGetModel(uint32_t listFrame);
bool IStoreSkillLineGet(uint32_t lineFrame, uint32_t skillIds[2]);
// The icon overlays' image list while a line exists.
HandleRec* IStoreSkillLineGetOverlays();
