#include "Client/Item/ItemNameTable.h"

namespace ItemNameTable {

namespace {

constexpr Row L(uint16_t modifier, uint32_t line, uint32_t stat, uint8_t number) {
    return Row{modifier, OP_TABLE, 0, 0, 0, A_NONE, line, stat, 0, number, -1, -1, S_NONE};
}
// A condition alone.
constexpr Row C(uint16_t modifier, uint32_t cond, uint32_t arg = 0, uint8_t args = A_NONE) {
    return L(modifier, 0, 0, N_NONE).Cond(cond, arg, args);
}
constexpr Row X(uint16_t modifier, uint8_t op) {
    return Row{modifier, op, 0, 0, 0, A_NONE, 0, 0, 0, N_NONE, -1, -1, S_NONE};
}
// Signed: template 2436 {stat, first argument}, 2430 when negative.
constexpr Row Sg(uint16_t modifier, uint32_t stat) {
    return L(modifier, 2436, stat, N_A1).Flags(R_SIGNED);
}

// Modifiers missing from the table add nothing.
constexpr Row s_rows[] = {
    C(1, 2473, T_ATTRIB_A1, A_TEXT_A2).Flags(R_CONDITION_FLAG),
    C(3, 2477),
    C(4, 2480),
    C(5, 2476, T_DAMAGE_A1_OR_3, A_TEXT),
    X(6, OP_CLASS_VALUE),
    X(7, OP_AFFIX),
    X(8, OP_KIND),
    C(9, 2484),
    C(10, 2496),
    C(11, 52124, T_TYPE_WORD_A1, A_TEXT).Flags(R_CONDITION_FLAG),
    C(12, 2489),
    C(13, 2495),
    C(14, 2483, T_ATTRIB_A1, A_TEXT_A2).Flags(R_CONDITION_FLAG),
    C(15, 27726, 0, A_NUMBER_A1),
    C(16, 31874, 0, A_NUMBER_A1),
    C(17, 2490),
    C(18, 52062),
    C(19, 52064),
    C(20, 52125, T_TYPE_WORD_A1, A_TEXT).Flags(R_CONDITION_FLAG),

    L(513, 2430, 2372, N_A2).Cond(2484),
    L(514, 2430, 2372, N_A2).Cond(2485),
    L(515, 2431, 2374, N_100_MINUS_A1),
    L(516, 2431, 2375, N_100_MINUS_A1),
    L(517, 2431, 2379, N_A2),
    L(518, 2431, 2380, N_A2),
    L(519, 2430, 56143, N_A2).Cond(2439, 2376, A_TEXT_A1),
    L(520, 2430, 56143, N_A2).Cond(2487),
    L(521, 2430, 56143, N_A2).Cond(2488),
    L(522, 2430, 56143, N_A2).Cond(2490),
    L(523, 2430, 2383, N_A2),
    L(524, 2430, 2385, N_A2),
    L(525, 2430, 2386, N_A2),
    L(526, 2430, 2387, N_A2),
    Sg(527, 2372),
    L(528, 2436, 2372, N_A2),
    L(529, 2436, 2372, N_A2).Cond(2476, T_DAMAGE_A1, A_TEXT),
    L(530, 2436, 2372, N_A2).Cond(2477),
    L(531, 2436, 2372, N_A2).Cond(2477),
    L(532, 2436, 2372, N_A2).Cond(2479, T_KIND_A1, A_TEXT),
    L(533, 2436, 2372, N_A2).Cond(2480),
    L(534, 2436, 2372, N_A2).Cond(2480),
    L(535, 2436, 2372, N_A2).Cond(2484),
    L(536, 2436, 2372, N_A2).Cond(2485),
    L(537, 2436, 2372, N_A2).Cond(2487),
    L(538, 2436, 2372, N_A2).Cond(2492, 2386, A_TEXT_A1),
    L(539, 2436, 2372, N_A2).Cond(2491, 2386, A_TEXT_A1),
    L(540, 2436, 2372, N_A2).Cond(2488),
    L(541, 2437, 2374, N_A1),
    L(542, 2436, T_ATTRIB_A1, N_A2).Cond(2482).Suffix(S_STAT).Flags(R_SUFFIX_RANK),
    L(543, 2436, T_ATTRIB_A1, N_A2).Cond(2481).Suffix(S_STAT).Flags(R_SUFFIX_RANK),
    L(544, 2432, 2375, N_NONE).Cond(2439, 2376, A_TEXT_A1),
    L(545, 2433, 2375, N_NONE).Stat2(T_ATTRIB_A2).Cond(2439, 2376, A_TEXT_A1),
    Sg(546, 2382).Suffix(S_KIND),
    L(547, 2437, 2380, N_A2),
    L(548, 2437, 2382, N_A1).Flags(R_SIGNED_WIDE).Suffix(S_KIND),
    L(549, 2437, 2380, N_A2).Cond(2478),
    L(550, 2437, 2380, N_A2).Cond(2487),
    L(551, 2437, 2380, N_A2).Cond(2492, 2386, A_TEXT_A1),
    L(552, 2437, 2380, N_A2).Cond(2491, 2386, A_TEXT_A1),
    L(553, 2437, 2380, N_A2).Cond(2488),
    L(554, 2437, 2380, N_A2).Cond(2490),
    L(555, 2466, 0, N_A2),
    Sg(556, 2071).Flags(R_LAST_ONLY).At(0, 1),
    L(557, 2436, 2383, N_A2),
    Sg(558, 2072),
    L(559, 2436, 2383, N_A2).Cond(2487),
    L(560, 2436, 2383, N_A2).Cond(2492, 2386, A_TEXT_A1),
    L(561, 2436, 2383, N_A2).Cond(2491, 2386, A_TEXT_A1),
    L(562, 2436, 2383, N_A2).Cond(2488),
    Sg(563, 2069),
    L(564, 2436, 2386, N_A1),
    Sg(565, 2070),
    L(566, 2436, 2386, N_A1).Cond(2487),
    L(567, 2436, 2386, N_A1).Cond(2488),
    L(568, 2436, 2386, N_A1).Cond(2490),
    L(569, 2433, 2392, N_NONE).Stat2(T_ATTRIB_A2).Cond(2439, 2376, A_TEXT_A1),
    X(570, OP_HEALTH_BONUS),
    L(571, 2465, 0, N_NONE).Cond(2439, 2376, A_TEXT_A2),
    L(572, 2438, 2372, N_A1).Flags(R_LAST_ONLY).At(0, 1),
    X(573, OP_RANGE),
    L(574, 2437, 2373, N_A2),
    L(575, 2437, 2373, N_A2).Cond(2439, 2376, A_TEXT_A1),
    L(577, 2436, T_ATTRIB_A1, N_ONE).Cond(2497, 0, A_NUMBER_A2).Suffix(S_STAT),
    L(578, 2436, T_ATTRIB_PAIR, N_PAIR).Cond(2494, T_SKILL_V, A_TEXT).Suffix(S_COND),
    X(579, OP_PAIR),
    L(580, 2464, 0, N_A1).At(0, 1),
    L(581, 2438, 2377, N_V).At(1, 0),
    L(582, 2468, T_SKILL_V, N_NONE).Cond(2481),
    L(583, 2471, T_SKILL_V, N_NONE).Cond(2481),
    X(584, OP_DAMAGE),
    X(585, OP_ABOVE_100),
    X(587, OP_DAMAGE_TYPE),
    X(589, OP_DYE),
    L(593, 2438, 2384, N_A2),
    L(594, 2438, 2388, N_A1),
    X(595, OP_AFFIX),
    L(596, 2439, 2391, N_A2),
    X(600, OP_SKILL),
    X(601, OP_SKILL),
    L(602, 2467, 0, N_NONE).Cond(2439, 2376, A_TEXT_A2),
    X(603, OP_TYPE_NAME),
    X(606, OP_CATEGORY),
    L(607, 2470, 0, N_NONE),
    L(608, 2469, 0, N_NONE),
    X(609, OP_WEAPON_KIND),
    L(610, 2505, 0, N_NONE).At(1, 1),
    X(611, OP_NOTE),
    Sg(613, 2071),
    L(615, 2445, 0, N_A1).At(2, 1),
    Sg(619, 56143),
    X(620, OP_STAT),
    X(621, OP_STAT),
    X(622, OP_COUNTS),
    X(623, OP_COUNTS),
    X(624, OP_ATTRIBUTES),
    X(625, OP_TYPE_COUNTS),
    X(626, OP_COUNTS),
    X(627, OP_HEALTH_STEPS),
    L(628, 2436, 2372, N_A1).Cond(53730),
    X(629, OP_STAT),
    X(631, OP_CONDITIONS),
    X(632, OP_DESCRIPTION),
    X(634, OP_ATTRIBUTE_LINES),
    L(635, 2438, 2372, N_A1).Cond(2473, 0, A_REQUIRED).At(0, 1),
    X(636, OP_ATTRIBUTE_BONUS),
    X(637, OP_ATTRIBUTE_BONUS),
    X(638, OP_SKILL),
    L(639, 2430, 56143, N_A1),
    X(640, OP_REQUIRED_ATTRIBUTE),
    Sg(641, 2372).Cond(2473, 0, A_REQUIRED),
    X(642, OP_REQUIRED_ATTRIBUTE),
    L(643, 2436, T_ATTRIB_REQUIRED_OR_ANY, N_ONE).Cond(2439, 2376, A_TEXT_A1),
    X(644, OP_LATER_ATTRIBUTE),
    X(645, OP_CONDITION),
    X(646, OP_STAT),
    L(649, 2436, 2069, N_V).Flags(R_SIGNED),
    L(650, 2438, T_ATTRIB_A1, N_A2).Cond(79272).Suffix(S_EVALUATION),
};

constexpr unsigned MODIFIERS = 1024;

struct Index {
    const Row* rows[MODIFIERS] = {};
    Index() {
        for (const Row& row : s_rows)
            rows[row.modifier] = &row;
    }
};

}  // namespace

const Row* ItemNameFindRow(uint32_t modifier) {
    static const Index s_index;
    return modifier < MODIFIERS ? s_index.rows[modifier] : nullptr;
}

const uint32_t s_typeWord[TYPE_WORDS] = {
    0,   34036, 931, 956,   948,   946, 950, 936,   940,   32224, 960,   32222, 952,   0,     911,
    944, 942,   0,   0,     923,   938, 958, 0,     32219, 32220, 954,   38863, 36382, 18450, 51773,
};

const uint32_t s_category[CATEGORIES] = {2446, 2448, 2449, 2450, 2447, 74690, 74699, 0, 84431, 84432};

const Evaluation s_evaluation[EVALUATION_CLASSES] = {
    {0, 79276},  {6, 79277},  {12, 79279}, {16, 79278}, {17, 79280},
    {23, 79281}, {35, 79282}, {36, 79283}, {40, 79284}, {44, 79285},
};

const AttributeLines s_attributeLines[6] = {
    {5, {2104, 2078, 2092, 2098, 2146}}, {4, {2078, 2080, 2082, 2084}},
    {4, {2092, 2086, 2090, 2088}},       {5, {2098, 2094, 2096, 2100, 2102}},
    {4, {2104, 2106, 2110, 2108}},       {4, {2144, 2148, 2150, 2146}},
};

}  // namespace ItemNameTable
