#include "Engine/Model/ModelSeq.h"

#include "Engine/Model/ModelInstance.h"
#include "Engine/Model/ModelLoad.h"
#include "Engine/Model/ModelTestFixture.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestModelFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

ModelSequence Sequence(int32_t start, int32_t end, int32_t loopOffset = 0) {
    return {1, 0, start, end, 0, loopOffset, 0, nullptr};
}

}  // namespace

// One advance of a play state: where its time lands, whether it still moves, and the windows
// of the time line it passed over.
TEST(ModelSeqAdvance, PlayStatesLoopStopAndHold) {
    const struct {
        const char* what;
        ModelSequence sequence;
        uint32_t flags;
        int32_t time, dt;
        int32_t after;
        bool moving;
        std::vector<std::pair<int32_t, int32_t>> windows;
    } cases[] = {
        {"inside", Sequence(0, 100000), 0, 1000, 500, 1500, true, {{1000, 1500}}},
        {"wraps", Sequence(0, 100000), 0, 95000, 10000, 5000, true, {{95000, 100000}, {0, 5000}}},
        {"loop offset", Sequence(0, 100000, 30000), 0, 95000, 10000, 35000, true, {{95000, 100000}, {30000, 35000}}},
        {"many loops", Sequence(0, 100000, 30000), 0, 95000, 150000, 35000, true, {{95000, 100000}, {30000, 35000}}},
        {"lands on the end", Sequence(0, 100000), 0, 95000, 5000, 100000, true, {{95000, 100000}}},
        {"from the end", Sequence(0, 100000), 0, 100000, 2000, 2000, true, {{100000, 100000}, {0, 2000}}},
        {"once", Sequence(0, 100000), MODEL_SEQ_ONCE, 95000, 10000, 100000, true, {{95000, 100000}}},
        {"once finished", Sequence(0, 100000), MODEL_SEQ_ONCE, 100000, 10000, 100000, false, {}},
        {"hold", Sequence(0, 100000), MODEL_SEQ_HOLD, 95000, 10000, 95000, true, {}},
        {"hold of nothing", Sequence(500, 500), MODEL_SEQ_HOLD, 500, 10, 500, false, {}},
        {"zero length", Sequence(500, 500), 0, 500, 10, 510, false, {}},
        {"offset outside", Sequence(0, 100000, 200000), 0, 95000, 10000, 5000, true, {{95000, 100000}, {0, 5000}}},
    };
    for (const auto& c : cases) {
        const ModelSeqStep step = ModelSeqAdvance(c.sequence, c.flags, c.time, c.dt);
        EXPECT_EQ(step.time, c.after) << c.what;
        EXPECT_EQ(step.moving, c.moving) << c.what;
        std::vector<std::pair<int32_t, int32_t>> windows;
        for (uint32_t i = 0; i < step.windowCount; ++i)
            windows.emplace_back(step.windows[i].from, step.windows[i].to);
        EXPECT_EQ(windows, c.windows) << c.what;
    }
}

namespace {

constexpr uint32_t SEQ_FILE = 0x3234;
constexpr uint32_t OVERLAY_ID = 7;

std::string SequenceFile() {
    TestModelGeometry geometry;
    geometry.layered = {TestModelPlainMaterial()};
    const float minPoint[3] = {-1, -1, 0}, maxPoint[3] = {1, 1, 1};
    geometry.geosets.push_back(TestModelBox(minPoint, maxPoint, 0));
    TestModelSkeleton skeleton;
    skeleton.bones = {TestModelBone{}, TestModelBone{}, TestModelBone{}};
    skeleton.chunkFlags = 3;
    skeleton.markers = {{1000, 4}, {2000, 9}};
    // {fileIndex, id, start, end, firstMarker, endMarker, loopOffset, seqFloat}
    skeleton.sequences = {
        {0, 1, 0, 100000, 0, 2, 0, 0.5f},      {0, 2, 100000, 200000, 0, 0, 30000, 0},
        {0, 3, 200000, 220000, 0, 0, 0, 0},    {0, 5, 300000, 350000, 0, 0, 0, 0},
        {0, 5, 400000, 450000, 0, 0, 0, 0},    {0, OVERLAY_ID, 500000, 600000, 0, 0, 0, 0},
    };
    skeleton.deformers = {{OVERLAY_ID, {3, 1}}};
    return TestModelExpanded(&geometry, &skeleton);
}

class ModelSequences : public ModelTestFixture {
protected:
    ModelSequences() : ModelTestFixture("ModelSeqTest") {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ModelTestFixture::SetUp());
        ASSERT_TRUE(TestModelWriteArchive(SEQ_FILE, 2, SequenceFile()));
        m_handle = ModelCreate(PathOf(SEQ_FILE).c_str(), {0, 0, 0}, 0, nullptr);
        m = IModelGet(m_handle);
        ASSERT_TRUE(m->m_flags & MODEL_INSTANCE_FLAG_BUILT);
    }
    void TearDown() override {
        HandleClose(m_handle);
        IModelFreeFallbackSequences();
        ModelTestFixture::TearDown();
    }
    const ModelSequence* Record(uint32_t index) const { return &m->m_skel->sequences[index]; }

    HModel m_handle = nullptr;
    CModel* m = nullptr;
    TestLogLines m_log;
};

}  // namespace

// A long loop blends its other end in near either end of it; a 0.2 s loop never.
TEST_F(ModelSequences, LoopSeamsAreSmoothedOnLongLoopsOnly) {
    EXPECT_EQ(m->m_seqState.sequence, Record(0));
    EXPECT_FLOAT_EQ(AdvanceSequences(m, 3000), 0.35f);
    EXPECT_EQ(m->m_prevSeqState.time, 100000);
    EXPECT_EQ(m->m_blendWeight, 0);
    EXPECT_EQ(AdvanceSequences(m, 12000), 0);
    EXPECT_FLOAT_EQ(AdvanceSequences(m, 80000), 0.25f);
    EXPECT_EQ(m->m_prevSeqState.time, 0);
    ModelPlaySequence(m_handle, 3, MODEL_SEQ_NO_CROSSFADE);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(AdvanceSequences(m, 3000), 0) << i;
    ModelPlaySequence(m_handle, 1, MODEL_SEQ_ONCE | MODEL_SEQ_NO_CROSSFADE);
    EXPECT_EQ(AdvanceSequences(m, 3000), 0);
}

// A start fades from the old pose over 0.2 s; a start during the fade keeps the old pose
// while it still weighs 0.75, and fades from the current one when it weighs 0.25.
TEST_F(ModelSequences, StartsCrossFadeFromTheVisiblePose) {
    ModelPlaySequence(m_handle, 2, 0);
    EXPECT_EQ(m->m_seqState.sequence, Record(1));
    EXPECT_EQ(m->m_seqState.time, 100000);
    EXPECT_EQ(m->m_prevSeqState.sequence, Record(0));
    EXPECT_EQ(m->m_blendDuration, 20000);
    EXPECT_FLOAT_EQ(AdvanceSequences(m, 5000), 0.75f);
    ModelPlaySequence(m_handle, 3, 0);
    EXPECT_EQ(m->m_seqState.sequence, Record(2));
    EXPECT_EQ(m->m_prevSeqState.sequence, Record(0));
    EXPECT_EQ(m->m_blendElapsed, 5000);
    EXPECT_FLOAT_EQ(AdvanceSequences(m, 10000), 0.25f);
    ModelPlaySequence(m_handle, 1, 0);
    EXPECT_EQ(m->m_prevSeqState.sequence, Record(2));
    EXPECT_EQ(m->m_prevSeqState.time, 210000);
    EXPECT_EQ(m->m_blendElapsed, 0);
    EXPECT_FLOAT_EQ(AdvanceSequences(m, 10000), 0.5f);
    // The fade ends at its duration and leaves nothing pending.
    AdvanceSequences(m, 10000);
    EXPECT_EQ(m->m_blendDuration, 0);

    // A continue of the playing sequence keeps its time; without it, the sequence restarts
    // and fades from itself.
    ModelPlaySequence(m_handle, 1, MODEL_SEQ_CONTINUE);
    EXPECT_EQ(m->m_seqState.time, 20000);
    EXPECT_EQ(m->m_blendDuration, 0);
    ModelPlaySequence(m_handle, 1, 0);
    EXPECT_EQ(m->m_seqState.time, 0);
    EXPECT_EQ(m->m_prevSeqState.sequence, Record(0));
    EXPECT_EQ(m->m_prevSeqState.time, 20000);
    ModelPlaySequence(m_handle, 2, MODEL_SEQ_START_AT_END | MODEL_SEQ_NO_CROSSFADE);
    EXPECT_EQ(m->m_seqState.time, 200000);
    EXPECT_EQ(m->m_blendDuration, 0);
}

// A scripted blend weighs its ratio between the ramps; a start that interrupts it below 0.5
// fades out the old pose from its visible share, afresh.
TEST_F(ModelSequences, ScriptedBlendsRampAndYieldToStarts) {
    ModelBlendSequence(m_handle, 1, 0.1f, 1, 0.2f, 0.2f, 0.8f);
    EXPECT_TRUE(m->m_flags & MODEL_INSTANCE_FLAG_SEQ_BLEND);
    EXPECT_EQ(m->m_prevSeqState.sequence, Record(1));
    EXPECT_EQ(m->m_prevSeqState.time, 110000);
    EXPECT_FLOAT_EQ(AdvanceSequences(m, 5000), 0.2f);
    // A second blend while one runs changes nothing.
    ModelBlendSequence(m_handle, 2, 0, 1, 0, 0, 1);
    EXPECT_EQ(m->m_prevSeqState.sequence, Record(1));
    ModelPlaySequence(m_handle, 3, 0);
    EXPECT_FALSE(m->m_flags & MODEL_INSTANCE_FLAG_SEQ_BLEND);
    EXPECT_EQ(m->m_prevSeqState.sequence, Record(0));
    EXPECT_FLOAT_EQ(m->m_blendWeight, 0.8f);
    EXPECT_EQ(m->m_blendDuration, 4000);
    EXPECT_EQ(m->m_blendRampOut, 4000);
    EXPECT_EQ(m->m_blendElapsed, 0);
    EXPECT_FLOAT_EQ(AdvanceSequences(m, 1000), 0.6f);

    ModelPlaySequence(m_handle, 1, MODEL_SEQ_NO_CROSSFADE);
    ModelBlendSequence(m_handle, 1, 0, 1, 0.2f, 0.2f, 0.8f);
    EXPECT_FLOAT_EQ(AdvanceSequences(m, 50000), 0.8f);
    ModelPlaySequence(m_handle, 3, 0);
    EXPECT_TRUE(m->m_flags & MODEL_INSTANCE_FLAG_SEQ_BLEND);
    EXPECT_EQ(m->m_prevSeqState.sequence, Record(1));
    EXPECT_DEATH(ModelBlendSequence(m_handle, 1, 0, 1, 0.6f, 0.6f, 0.5f), "rampInTime\\+rampOutTime<=blendTime");
    EXPECT_DEATH(ModelBlendSequence(m_handle, 1, 0, 1, 0, 0, 0), "blendRatio > 0");
}

// Overlays take the deformer's bones in bone order; playing them again restarts them (their
// weight kept) unless told to continue; positions clamp; a finished once-overlay goes.
TEST_F(ModelSequences, OverlaysAnimateTheirDeformersBones) {
    ModelPlaySequenceBlend(m_handle, OVERLAY_ID, 1.5f, 0);
    ASSERT_EQ(m->m_activeSeqs.Count(), 2u);
    EXPECT_EQ(m->m_activeSeqs[0].bone, 0u);
    EXPECT_EQ(m->m_activeSeqs[1].bone, 2u);
    EXPECT_EQ(m->m_activeSeqs[0].weight, 1.0f);
    AdvanceSequences(m, 30000);
    EXPECT_EQ(m->m_activeSeqs[0].play.time, 530000);
    ModelPlaySequenceBlend(m_handle, OVERLAY_ID, 0.25f, MODEL_SEQ_CONTINUE);
    EXPECT_EQ(m->m_activeSeqs[0].play.time, 530000);
    ModelPlaySequenceBlend(m_handle, OVERLAY_ID, 0.25f, 0);
    EXPECT_EQ(m->m_activeSeqs[1].play.time, 500000);
    EXPECT_EQ(m->m_activeSeqs[1].weight, 1.0f);
    ASSERT_EQ(m->m_activeSeqs.Count(), 2u);

    ModelSetSequencePosition(m_handle, OVERLAY_ID, 1.5f);
    EXPECT_EQ(m->m_activeSeqs[0].play.time, 600000);
    ModelSetSequencePosition(m_handle, OVERLAY_ID, -1);
    EXPECT_EQ(m->m_activeSeqs[0].play.time, 500000);
    ModelSetSequencePosition(m_handle, OVERLAY_ID, 0.25f);
    EXPECT_EQ(m->m_activeSeqs[1].play.time, 525000);
    EXPECT_EQ(m->m_seqState.time, 30000);

    ModelPlaySequenceBlend(m_handle, OVERLAY_ID, 1, MODEL_SEQ_ONCE);
    AdvanceSequences(m, 95000);
    EXPECT_EQ(m->m_activeSeqs.Count(), 2u);
    AdvanceSequences(m, 10000);
    EXPECT_EQ(m->m_activeSeqs.Count(), 2u);
    EXPECT_EQ(m->m_activeSeqs[0].play.time, 600000);
    AdvanceSequences(m, 10000);
    EXPECT_EQ(m->m_activeSeqs.Count(), 0u);

    ModelPlaySequenceBlend(m_handle, OVERLAY_ID, 1, 0);
    ModelStopSequence(m_handle, OVERLAY_ID);
    EXPECT_EQ(m->m_activeSeqs.Count(), 0u);
    // A sequence without deformers, and an id without records, add nothing.
    ModelPlaySequenceBlend(m_handle, 2, 1, 0);
    ModelPlaySequenceBlend(m_handle, 99, 1, 0);
    EXPECT_EQ(m->m_activeSeqs.Count(), 0u);
    EXPECT_TRUE(m_log.ReadErrors().empty());
}

// Missing ids fall back through the table one step, then to the first record.
TEST_F(ModelSequences, MissingIdsFallBackOneStep) {
    const uint32_t pairs[][2] = {{50, 60}, {60, 2}, {70, 0xFFFFFFFF}, {80, 3}};
    ModelSetFallbackSequence(4, pairs);
    EXPECT_EQ(FindSequence(m, 60), Record(1));
    EXPECT_EQ(FindSequence(m, 50), Record(0));
    EXPECT_EQ(FindSequence(m, 70), Record(0));
    EXPECT_EQ(FindSequence(m, 80), Record(2));
    EXPECT_EQ(FindSequence(m, 5), Record(3));
    EXPECT_DEATH(ModelSetFallbackSequence(1, pairs), "!s_fallback");
}

// The queries: the range of an id's records, a record's id, length and float (record 0 for
// an index past the end, logged), its markers, and every id in order.
TEST_F(ModelSequences, TheQueriesDescribeTheRecords) {
    uint32_t count = 9, first = 9;
    ModelGetSequenceRange(m_handle, 5, &count, &first);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(first, 3u);
    ModelGetSequenceRange(m_handle, 4, &count, &first);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(first, 3u);

    ModelSequenceInfo info = {};
    ModelGetSequenceInfo(m_handle, 1, &info);
    EXPECT_EQ(info.sequenceId, 2u);
    EXPECT_FLOAT_EQ(info.duration, 1.0f);
    EXPECT_TRUE(m_log.ReadErrors().empty());
    ModelGetSequenceInfo(m_handle, 6, &info);
    EXPECT_EQ(info.sequenceId, 1u);
    EXPECT_EQ(info.seqFloat, 0.5f);
    const std::vector<std::string> errors = m_log.ReadErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("Attempt to query invalid sequence 6 on model ", 0), 0u) << errors[0];

    const ModelMarker* markers = ModelGetSequenceData(m_handle, 0, &count);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(markers[1].value, 9u);
    EXPECT_FLOAT_EQ(markers[1].time, 0.02f);
    EXPECT_EQ(ModelGetSequenceData(m_handle, 6, &count), nullptr);
    EXPECT_EQ(count, 0u);

    TArray<uint32_t> ids;
    ModelGetSequences(m_handle, &ids);
    EXPECT_EQ(std::vector<uint32_t>(ids.Ptr(), ids.Term()), (std::vector<uint32_t>{1, 2, 3, 5, 5, OVERLAY_ID}));
    EXPECT_DEATH(ModelPlaySequenceIndex(m_handle, 6, 0), "seqIndex < m_skel->m_seqCount");
    ModelPlaySequenceIndex(m_handle, 4, MODEL_SEQ_NO_CROSSFADE);
    EXPECT_EQ(m->m_seqState.sequence, Record(4));
}
