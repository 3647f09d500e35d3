#include "Client/Cinematic/CiCommand.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"

#define PREFIX {CINE_TARGET_STATEMENT, CINE_KIND_U8}, {CINE_TARGET_GROUP, CINE_KIND_U8}, \
               {CINE_TARGET_TRACK, CINE_KIND_U8}, {CINE_TARGET_TIME, CINE_KIND_U32}
#define ARG(target, kind) {target, CINE_KIND_##kind}

namespace {
const CineArgDef s_a1U32[] = {PREFIX, ARG(16, U32)};
const CineArgDef s_point3[] = {ARG(0, U8), ARG(19, U8), ARG(20, U32), ARG(21, U32), ARG(22, U32)};
const CineArgDef s_point2[] = {ARG(0, U8), ARG(19, U8), ARG(20, U32), ARG(21, U32)};
const CineArgDef s_a1U16[] = {PREFIX, ARG(16, U16)};
const CineArgDef s_fadePreset[] = {PREFIX, ARG(16, U16), ARG(17, U8)};
const CineArgDef s_volume[] = {PREFIX, ARG(16, U8), ARG(17, U8), ARG(18, U16)};
const CineArgDef s_sound[] = {PREFIX, ARG(16, U32), ARG(17, U8)};
const CineArgDef s_soundAt[] = {PREFIX, ARG(16, U32), ARG(17, U32), ARG(18, U8)};
const CineArgDef s_envFade[] = {PREFIX, ARG(16, U16), ARG(17, U16), ARG(18, U16)};
const CineArgDef s_camera1[] = {PREFIX, ARG(16, U8), ARG(17, U32)};
const CineArgDef s_camera2[] = {PREFIX, ARG(16, U8), ARG(17, U8), ARG(18, U32)};
const CineArgDef s_angle[] = {PREFIX, ARG(7, U16), ARG(8, U16), ARG(9, U8), ARG(10, U8)};
const CineArgDef s_angleBack[] = {PREFIX, ARG(10, U8)};
const CineArgDef s_fov[] = {PREFIX, ARG(11, U8), ARG(12, U8)};
const CineArgDef s_fovBack[] = {PREFIX, ARG(12, U8)};
const CineArgDef s_none[] = {PREFIX};
const CineArgDef s_lookAt[] = {PREFIX, ARG(14, U8), ARG(13, U8)};
const CineArgDef s_lookAtLowered[] = {PREFIX, ARG(14, U8), ARG(13, U8), ARG(15, U8)};
const CineArgDef s_lookAtBack[] = {PREFIX, ARG(13, U8)};
const CineArgDef s_follow[] = {PREFIX, ARG(14, U8)};
const CineArgDef s_caption[] = {PREFIX, ARG(16, STR), ARG(17, U8)};
const CineArgDef s_opacity[] = {PREFIX, ARG(16, U32), ARG(17, U8), ARG(18, U16)};
const CineArgDef s_line[] = {PREFIX, ARG(16, U32), ARG(17, STR)};
const CineArgDef s_lineFollowUp[] = {PREFIX, ARG(16, U32), ARG(17, STR), ARG(18, STR)};
const CineArgDef s_charU8[] = {PREFIX, ARG(16, U32), ARG(17, U8)};
const CineArgDef s_charU32[] = {PREFIX, ARG(16, U32), ARG(17, U32)};
const CineArgDef s_charU32U32[] = {PREFIX, ARG(16, U32), ARG(17, U32), ARG(18, U32)};
const CineArgDef s_sequenceValue[] = {PREFIX, ARG(16, U32), ARG(17, U32), ARG(18, U8)};
const CineArgDef s_caption2[] = {PREFIX, ARG(16, STR), ARG(17, STR), ARG(18, U16)};
const CineArgDef s_a1U8[] = {PREFIX, ARG(16, U8)};
const CineArgDef s_a1U8U8[] = {PREFIX, ARG(16, U8), ARG(17, U8)};
const CineArgDef s_tint[] = {PREFIX, ARG(16, U8), ARG(17, U8), ARG(18, U8)};

#define DEF(list) {list, sizeof(list) / sizeof(list[0])}

struct Entry {
    unsigned statement;
    CineStatementDef def;
};

const Entry s_entries[] = {
    {1, DEF(s_a1U32)},        {8, DEF(s_point3)},         {9, DEF(s_point2)},        {10, DEF(s_a1U16)},
    {11, DEF(s_a1U16)},       {12, DEF(s_fadePreset)},    {13, DEF(s_volume)},       {14, DEF(s_sound)},
    {15, DEF(s_soundAt)},     {16, DEF(s_sound)},         {17, DEF(s_soundAt)},      {18, DEF(s_sound)},
    {19, DEF(s_soundAt)},     {20, DEF(s_envFade)},       {21, DEF(s_camera1)},      {22, DEF(s_camera2)},
    {23, DEF(s_angle)},       {24, DEF(s_angleBack)},     {25, DEF(s_fov)},          {26, DEF(s_fovBack)},
    {27, DEF(s_a1U32)},       {28, DEF(s_none)},          {29, DEF(s_lookAt)},       {30, DEF(s_lookAt)},
    {31, DEF(s_lookAtLowered)}, {32, DEF(s_lookAtBack)},  {33, DEF(s_follow)},       {34, DEF(s_caption)},
    {37, DEF(s_opacity)},     {40, DEF(s_line)},          {41, DEF(s_lineFollowUp)}, {44, DEF(s_charU8)},
    {50, DEF(s_charU32)},     {51, DEF(s_charU32)},       {52, DEF(s_charU32U32)},   {53, DEF(s_charU32U32)},
    {54, DEF(s_a1U32)},       {55, DEF(s_charU32)},       {56, DEF(s_charU32)},      {57, DEF(s_sequenceValue)},
    {58, DEF(s_charU32)},     {76, DEF(s_caption2)},      {82, DEF(s_a1U16)},        {83, DEF(s_a1U8)},
    {84, DEF(s_a1U8U8)},      {85, DEF(s_a1U16)},         {86, DEF(s_tint)},         {89, DEF(s_a1U8)},
    {90, DEF(s_a1U8)},
};

struct Table {
    const CineStatementDef* defs[CINE_STATEMENTS] = {};
    Table() {
        for (const Entry& entry : s_entries)
            defs[entry.statement] = &entry.def;
    }
};
}  // namespace

const CineStatementDef* CinematicStatementGetDef(unsigned statement) {
    ASSERT_MSG(statement < CINE_STATEMENTS, "statement < CINE_STATEMENTS");
    static const Table s_table;
    return s_table.defs[statement];
}
