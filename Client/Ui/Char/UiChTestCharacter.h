#pragma once
// For the screen tests of the preview models: the clients' slots, a character of profession 1
// that the composite system can build, made of plain boxes (legs, torso, head and hair, each above the last, z
// running down) on a skeleton with a head point, its model files written into the current
// archive and its composite data parsed; and small shaded pictures for the backgrounds.

#include "Client/Char/CharData.h"
#include "Client/Char/CharTestModule.h"
#include "Client/Composite/CpsData.h"
#include "Client/Item/Cli/ItCliApi.h"
#include "Client/Ui/Char/UiChSelector.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Model/ModelFile.h"
#include "Tests/Support/TestCompositeData.h"
#include "Tests/Support/TestModelFile.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

// The clients' slots the composites ask, registered once before the first property context.
inline const bool g_uiChTestSlots = (CharTestRegisterModule(), ItemCliRegisterSlot(), true);

namespace uichtest {

constexpr uint32_t BODY_FILE = 0x7110;
constexpr uint32_t HEAD_FILE = 0x7111;
constexpr uint32_t TORSO_FILE = 0x7112;
constexpr uint32_t LEGS_FILE = 0x7113;
constexpr uint32_t HAIR_FILE = 0x7114;
constexpr uint32_t IDLE_ID = 0x8985FC38;
constexpr float HEAD_POINT_Z = -62;

// The appearance word of the character.
inline uint32_t Look() {
    return CharDataAppearanceMake(3, 1);
}

// A one-level DDS file shading from one colour at the top to another at the foot, so a picture
// turned over shows.
inline std::string Shaded(Coord2u dims, uint32_t top, uint32_t foot) {
    void** slots = GrImageCreate(GR_FORMAT_ARGB_8888, dims, 1, nullptr);
    for (uint32_t y = 0; y < dims.y; ++y)
        for (uint32_t x = 0; x < dims.x; ++x) {
            uint32_t c = 0xFF000000;
            for (unsigned shift = 0; shift < 24; shift += 8) {
                uint32_t a = (top >> shift) & 0xFF, b = (foot >> shift) & 0xFF;
                c |= ((a * (dims.y - 1 - y) + b * y) / (dims.y - 1)) << shift;
            }
            ((uint32_t*)slots[0])[y * dims.x + x] = c;
        }
    TArray<uint8_t> file;
    EXPECT_TRUE(GrImageSaveToMemory(&file, u"image.dds", slots, nullptr, GR_FORMAT_ARGB_8888, dims, 1));
    GrImageFree(slots);
    return std::string((const char*)file.Ptr(), file.Count());
}

inline bool WriteCharacter() {
    TestModelSkeleton skeleton;
    skeleton.cylinders = {{0, 20, 72, 0}};
    skeleton.actionPoints = {{UI_CH_PORTRAIT_HEAD_KEY, {0, 0, HEAD_POINT_Z}, 0, 0}};
    skeleton.sectionFlags = MODEL_SKEL_SECTION_COMPOSITED;
    skeleton.sequences = {ModelFileSequence{0, IDLE_ID, 0, 200000, 0, 0, 0, 0}};
    auto part = [](const float low[3], const float high[3]) {
        TestModelGeometry g;
        g.layered = {TestModelPlainMaterial()};
        g.geosets = {TestModelBoxOnBone(low, high, 0, 0)};
        return g;
    };
    const float legsLow[3] = {-7, -4, -28}, legsHigh[3] = {7, 4, 0};
    const float torsoLow[3] = {-10, -5, -54}, torsoHigh[3] = {10, 5, -28};
    const float headLow[3] = {-3, -3, -66}, headHigh[3] = {3, 3, -57};
    const float hairLow[3] = {-3.5f, -4, -68}, hairHigh[3] = {3.5f, 1, -64};
    const TestModelGeometry legs = part(legsLow, legsHigh), torso = part(torsoLow, torsoHigh),
                            head = part(headLow, headHigh), hair = part(hairLow, hairHigh);
    return TestModelWriteArchive(BODY_FILE, 2, TestModelExpanded(nullptr, &skeleton)) &&
           TestModelWriteArchive(LEGS_FILE, 2, TestModelExpanded(&legs, nullptr)) &&
           TestModelWriteArchive(TORSO_FILE, 2, TestModelExpanded(&torso, nullptr)) &&
           TestModelWriteArchive(HEAD_FILE, 2, TestModelExpanded(&head, nullptr)) &&
           TestModelWriteArchive(HAIR_FILE, 2, TestModelExpanded(&hair, nullptr));
}

inline bool ParseComposites() {
    TestCompositeData data;
    const uint16_t body = data.Add({1, 0, 0, {{0, BODY_FILE}, {5, BODY_FILE}}});
    data.lists[{0, 1, 1}] = {body};
    // The four body parts (types 3 to 6), the face (11) and the hair (13).
    const std::pair<unsigned, uint32_t> parts[] = {{3, TORSO_FILE}, {4, LEGS_FILE}, {5, LEGS_FILE},
                                                   {6, TORSO_FILE}, {11, HEAD_FILE}, {13, HAIR_FILE}};
    for (const auto& p : parts)
        data.lists[{0, 1, p.first}] = {data.Add({p.first, 1, 0, {{0, p.second}, {5, p.second}}})};
    const std::string bytes = data.Bytes();
    return CompositeDataParse((uint32_t)bytes.size(), bytes.data());
}

}  // namespace uichtest
