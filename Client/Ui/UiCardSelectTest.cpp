#include "Client/Ui/UiCardSelect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct Event {
    bool sound;
    uint32_t code;
    uint32_t first;
    uint32_t second;
    bool operator==(const Event& o) const {
        return sound == o.sound && code == o.code && first == o.first && second == o.second;
    }
};

class RecordingSink : public IUiCardSelectSink {
public:
    void OnCardNotify(uint32_t code, uint32_t first, uint32_t second) override {
        events.push_back({false, code, first, second});
    }
    void OnCardSound(uint32_t fileId) override { events.push_back({true, fileId, 0, 0}); }
    uint32_t Sounds(uint32_t fileId) const {
        uint32_t count = 0;
        for (const Event& e : events)
            count += e.sound && e.code == fileId;
        return count;
    }
    std::vector<Event> events;
};

const UiCardSelectParams FOUR = {0.6f, 0.6f, -0.2f, 0.0f, 1.0f, 4};
const UiCardPointer AWAY = {false, 0, false, -1};

struct Selector {
    explicit Selector(uint32_t cards, const UiCardSelectParams& params = FOUR) : select(params, &sink) {
        for (uint32_t i = 0; i < cards; ++i)
            select.AddCard(true);
    }
    RecordingSink sink;
    CUiCardSelect select;
};

TEST(UiCardSelect, ScrollIsHeldWithinTheRowsEnds) {
    struct Case {
        uint32_t cards;
        float bound;
    };
    const Case cases[] = {{1, 0}, {2, 0}, {3, 1.0f / 3}, {4, 0.5f}, {10, 1.5f}};
    for (const Case& c : cases) {
        for (float asked : {-5.0f, -0.1f, 0.1f, 5.0f}) {
            Selector s(c.cards);
            s.select.SetScroll(asked);
            s.select.Animate(0.016f, AWAY);
            float want = std::fmax(-c.bound, std::fmin(c.bound, asked));
            EXPECT_NEAR(s.select.Scroll().current, want, 1e-5f) << c.cards << " cards, asked " << asked;
            EXPECT_NEAR(s.select.Scroll().target, want, 1e-5f) << c.cards << " cards, asked " << asked;
        }
    }
}

TEST(UiCardSelect, PositionsSpreadTheRowAroundTheMiddle) {
    Selector s(4);
    const float want[] = {0, 1.0f / 3, 2.0f / 3, 1};
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(s.select.Position(i), want[i], 1e-6f);
        EXPECT_TRUE(s.select.InView(i));
    }
    s.select.SetScroll(0.5f);
    EXPECT_FALSE(s.select.InView(3));
}

TEST(UiCardSelect, ASelectedCardNearTheEdgeScrollsIntoView) {
    struct Case {
        float scroll;       // puts card 7 of ten at position
        float wantPosition; // after scrolling
    };
    // With four visible, 1/3 apart; card 7 stands at 0.95 with the scroll below.
    Selector s(10);
    float scroll = 0.95f - s.select.Position(7);
    s.select.SetScroll(scroll);
    ASSERT_NEAR(s.select.Position(7), 0.95f, 1e-5f);
    uint32_t first = 0;
    while (!s.select.InView(first))
        ++first;
    float target = s.select.Position(first + 4 - 3);
    s.select.Select(7, false);
    float moved = s.select.Scroll().target - s.select.Scroll().current;
    EXPECT_NEAR(s.select.Position(7) + moved, target, 1e-5f);

    // And at the low edge, to the place of the card after the first shown.
    Selector low(10);
    low.select.SetScroll(0.05f - low.select.Position(2));
    first = 0;
    while (!low.select.InView(first))
        ++first;
    target = low.select.Position(first + 1);
    low.select.Select(2, false);
    moved = low.select.Scroll().target - low.select.Scroll().current;
    EXPECT_NEAR(low.select.Position(2) + moved, target, 1e-5f);
}

TEST(UiCardSelect, KeyStepsSkipUnavailableCardsAndWrap) {
    struct Case {
        int32_t selected;  // -1 none
        std::vector<bool> available;
        int32_t direction;
        int32_t want;
    };
    const Case cases[] = {
        {0, {true, false, true, true}, +1, 2},
        {3, {true, false, true, true}, +1, 0},
        {0, {true, true, false, true}, -1, 3},
        {2, {true, false, true, false}, -1, 0},
        {-1, {false, true, true, true}, +1, 1},
        {-1, {true, true, true, false}, -1, 2},
        {1, {false, true, false, false}, +1, 1},
        {-1, {false, false, false, false}, +1, -1},
    };
    for (const Case& c : cases) {
        Selector s(0);
        for (bool a : c.available)
            s.select.AddCard(a);
        if (c.selected >= 0)
            s.select.SelectQuiet((uint32_t)c.selected);
        s.sink.events.clear();
        s.select.Step(c.direction);
        EXPECT_EQ(s.select.Selected(), c.want) << "from " << c.selected << " by " << c.direction;
        if (c.want < 0) {
            EXPECT_TRUE(s.sink.events.empty());
        } else {
            EXPECT_EQ(s.sink.Sounds(UI_CARD_SOUND_SELECT), 1u);
            EXPECT_TRUE(s.select.Card((uint32_t)c.want).flags & UI_CARD_FLAG_SELECTED);
        }
    }
}

TEST(UiCardSelect, AnUnavailableSelectedCardPassesTheSelectionOn) {
    Selector s(4);
    s.select.SelectQuiet(2);
    s.select.SetAvailable(3, false);
    s.select.SetAvailable(2, false);
    EXPECT_EQ(s.select.Selected(), 0);
    EXPECT_TRUE(s.select.Card(0).flags & UI_CARD_FLAG_SELECTED);
    EXPECT_FALSE(s.select.Card(2).flags & UI_CARD_FLAG_SELECTED);
    ASSERT_FALSE(s.sink.events.empty());
    EXPECT_EQ(s.sink.events.back(), (Event{false, UI_CARD_SELECT_NOTIFY_SELECT, 0, 0}));
    // An unselected card only changes its bit.
    s.sink.events.clear();
    s.select.SetAvailable(1, false);
    EXPECT_EQ(s.select.Selected(), 0);
    EXPECT_TRUE(s.sink.events.empty());
}

TEST(UiCardSelect, PressesSelectActivateOrTellOfUnavailableCards) {
    Selector s(3);
    s.select.SetAvailable(2, false);
    s.select.Press(1, false);
    EXPECT_EQ(s.sink.events.back(), (Event{false, UI_CARD_SELECT_NOTIFY_SELECT, 0, 1}));
    EXPECT_TRUE(s.select.Card(1).flags & UI_CARD_FLAG_SELECTED);
    s.select.Press(0, true);
    EXPECT_EQ(s.sink.events.back(), (Event{false, UI_CARD_SELECT_NOTIFY_SELECT, 1, 0}));
    EXPECT_EQ(s.select.Selected(), 0);
    EXPECT_TRUE(s.select.Card(1).flags & UI_CARD_FLAG_SELECTED);  // an activation leaves the bit
    s.sink.events.clear();
    s.select.Press(2, false);
    EXPECT_EQ(s.sink.events, (std::vector<Event>{{false, UI_CARD_SELECT_NOTIFY_UNAVAILABLE, 2, 0}}));
}

TEST(UiCardSelect, TurnInSwingsCardsInOneAfterAnother) {
    for (uint32_t cards : {1u, 2u, 5u}) {
        Selector s(cards);
        for (int round = 0; round < 2; ++round) {
            s.select.RestartTurnIn();
            s.sink.events.clear();
            const float dt = 0.01f;
            std::vector<float> turnedAt(cards, -1);
            float clock = 0;
            for (int frame = 0; frame < 200; ++frame) {
                s.select.Animate(dt, AWAY);
                if (frame >= 2)
                    clock += dt;
                for (uint32_t i = 0; i < cards; ++i)
                    if (turnedAt[i] < 0 && (s.select.Card(i).flags & UI_CARD_FLAG_FADED_IN))
                        turnedAt[i] = clock;
            }
            EXPECT_EQ(s.sink.Sounds(UI_CARD_SOUND_TURN_IN), cards) << cards << " cards, round " << round;
            for (uint32_t i = 0; i < cards; ++i) {
                float start = cards > 1 ? 0.5f * (float)i / (float)(cards - 1) : 0;
                EXPECT_GT(turnedAt[i], start - 1e-4f) << i;
                EXPECT_LE(turnedAt[i], start + dt + 1e-4f) << i;
                EXPECT_GT(s.select.Card(i).fade.current, 0.9f) << i;
                // Five cards in four places: the outer two stand beyond the ends and are not drawn.
                EXPECT_EQ((s.select.Card(i).flags & UI_CARD_FLAG_DRAWN) != 0, s.select.InView(i)) << i;
            }
        }
    }
}

TEST(UiCardSelect, HoveringHighlightsAndADraggedButtonSelects) {
    Selector s(3);
    s.select.Animate(0.01f, AWAY);
    s.sink.events.clear();
    s.select.Animate(0.01f, {true, 0, false, 1});
    EXPECT_EQ(s.sink.events, (std::vector<Event>{{false, UI_CARD_SELECT_NOTIFY_HIGHLIGHT, 1, 1},
                                                 {true, UI_CARD_SOUND_HIGHLIGHT, 0, 0}}));
    EXPECT_TRUE(s.select.Card(1).flags & UI_CARD_FLAG_HIGHLIGHTED);
    s.sink.events.clear();
    s.select.Animate(0.01f, {true, 0, true, 2});
    EXPECT_EQ(s.select.Selected(), 2);
    EXPECT_FALSE(s.select.Card(1).flags & UI_CARD_FLAG_HIGHLIGHTED);
    // The first frame after a restart is silent.
    s.select.RestartTurnIn();
    s.sink.events.clear();
    s.select.Animate(0.01f, {true, 0, false, 0});
    EXPECT_EQ(s.sink.Sounds(UI_CARD_SOUND_HIGHLIGHT), 0u);
    EXPECT_FALSE(s.sink.events.empty());
}

TEST(UiCardSelect, PathRunsFromLeftToRightThroughItsPoints) {
    for (int32_t visible : {2, 4, 5, 8, 10}) {
        UiCardSelectParams params = FOUR;
        params.visibleCards = visible;
        RecordingSink sink;
        CUiCardSelect select(params, &sink);
        select.LayoutPath(800, 600);
        EXPECT_EQ(select.PathPoints(), (uint32_t)(visible == 2 ? 2 : visible - 1));
        Vec3 start, end, middle, direction;
        select.PathPlace(0, &start, &direction);
        select.PathPlace(1, &end, &direction);
        select.PathPlace(0.5f, &middle, &direction);
        float f = (params.cardWidth + select.PathHalfWidth()) / 2;
        EXPECT_NEAR(start.x, -f, 1e-5f) << visible;
        EXPECT_NEAR(end.x, f, 1e-5f) << visible;
        EXPECT_NEAR(middle.x, 0, 1e-5f) << visible;
        EXPECT_GT(direction.x, 0) << visible;
        if (visible > 2) {
            EXPECT_NEAR(start.z, params.endDepth, 1e-5f) << visible;
        }
    }
}

TEST(UiCardSelect, FieldOfViewFollowsTheControlsShape) {
    RecordingSink sink;
    CUiCardSelect select(FOUR, &sink);
    select.LayoutPath(100, 100);  // tall enough: the whole path width shows
    EXPECT_FLOAT_EQ(select.PathHalfWidth(), 2);
    EXPECT_FLOAT_EQ(select.FieldOfView(), 1.308997f);
    select.LayoutPath(1000, 100);
    EXPECT_FLOAT_EQ(select.PathHalfWidth(), 10 * 0.72f);
    EXPECT_FLOAT_EQ(select.FieldOfView(), 2 * std::atan(0.3836635f * 10 * 0.72f));
}

TEST(UiCardSelect, ThePointersRayPicksTheCardItMeets) {
    Selector s(3);
    s.select.LayoutPath(800, 600);
    // Before the turn-in the cards stand edge-on and nothing is met.
    EXPECT_EQ(s.select.Pick(0, 0, 800.0f / 600), -1);
    for (int frame = 0; frame < 300; ++frame)
        s.select.Animate(0.01f, AWAY);
    struct Case {
        uint32_t card;
        float dx, dy;  // from the card's projected centre, in the card's half extents
        bool hit;
    };
    const Case cases[] = {
        {0, 0, 0, true}, {1, 0, 0, true}, {2, 0, 0, true}, {1, 0.9f, 0.9f, true}, {1, 0, 1.4f, false},
    };
    float tangent = std::tan(s.select.FieldOfView() / 2), aspect = 800.0f / 600;
    for (const Case& c : cases) {
        Vec3 centre, axes[3];
        ASSERT_TRUE(s.select.CardFrame(c.card, &centre, axes));
        Vec3 aim = {centre.x + axes[0].x * c.dx * 0.3f + axes[1].x * c.dy * 0.3f,
                    centre.y + axes[0].y * c.dx * 0.3f + axes[1].y * c.dy * 0.3f,
                    centre.z + axes[0].z * c.dx * 0.3f + axes[1].z * c.dy * 0.3f};
        float depth = aim.z + UI_CARD_SELECT_EYE_DISTANCE;
        float x = aim.x / depth / tangent, y = aim.y / depth / tangent * aspect;
        EXPECT_EQ(s.select.Pick(x, y, aspect), c.hit ? (int32_t)c.card : -1)
            << "card " << c.card << " at " << c.dx << ", " << c.dy;
    }
    EXPECT_EQ(s.select.Pick(0.99f, 0.99f, aspect), -1);
}

// A flick goes to the nearest card's centre ahead of the pointer that way, none past the row's
// end; each centre is one that the pointer's ray meets on that card.
TEST(UiCardSelect, AFlickGoesToTheNearestCardAhead) {
    Selector s(3);
    s.select.LayoutPath(800, 600);
    for (int frame = 0; frame < 300; ++frame)
        s.select.Animate(0.01f, AWAY);
    const float aspect = 800.0f / 600;
    float centres[3][2];
    for (uint32_t i = 0; i < 3; ++i)
        ASSERT_TRUE(s.select.ProjectCentre(i, aspect, &centres[i][0], &centres[i][1])) << i;
    struct Case {
        uint32_t from;
        float dirX;
        int32_t card;
    };
    const Case cases[] = {{1, 1, 2}, {1, -1, 0}, {0, 1, 1}, {2, 1, -1}, {0, -1, -1}};
    for (const Case& c : cases) {
        float x = 5, y = 5;
        EXPECT_EQ(s.select.FlickTarget(centres[c.from][0], c.dirX, aspect, &x, &y), c.card)
            << "from " << c.from << " by " << c.dirX;
        if (c.card < 0)
            continue;
        EXPECT_FLOAT_EQ(x, centres[c.card][0]);
        EXPECT_EQ(s.select.Pick(x, y, aspect), c.card);
    }
}

// The border bands run just inside the picture's edge: u from corner to corner round the card,
// v across the band, every quad wound the same way as the picture.
TEST(UiCardSelect, BorderBandsRunRoundThePicturesEdge) {
    struct Case {
        float v0, v1;
    };
    const float w = 0.2625f, h = 0.2625f, band = 0.0234375f;
    for (const Case& c : {Case{0.5f, 1.0f}, Case{0.0f, 0.5f}}) {
        float vertices[UI_CARD_BORDER_VERTICES * 5];
        uint16_t indices[UI_CARD_BORDER_INDICES];
        UiCardBorderBand(w, h, c.v0, c.v1, vertices, indices);
        for (uint32_t k = 0; k < 5; ++k) {
            const float* outer = vertices + k * 10;
            const float* inner = outer + 5;
            EXPECT_FLOAT_EQ(outer[3], k * 0.25f) << k;
            EXPECT_FLOAT_EQ(inner[3], k * 0.25f) << k;
            EXPECT_FLOAT_EQ(outer[4], c.v0);
            EXPECT_FLOAT_EQ(inner[4], c.v1);
            EXPECT_FLOAT_EQ(std::fabs(outer[0]), w);
            EXPECT_FLOAT_EQ(std::fabs(outer[1]), h);
            EXPECT_FLOAT_EQ(std::fabs(inner[0]), w - band);
            EXPECT_FLOAT_EQ(std::fabs(inner[1]), h - band);
            EXPECT_FLOAT_EQ(outer[2], -0.015f);
        }
        // The last pair closes the band on the first corner.
        EXPECT_FLOAT_EQ(vertices[40], vertices[0]);
        EXPECT_FLOAT_EQ(vertices[41], vertices[1]);
        for (uint32_t t = 0; t < UI_CARD_BORDER_INDICES / 3; ++t) {
            const float* a = vertices + indices[3 * t] * 5;
            const float* b = vertices + indices[3 * t + 1] * 5;
            const float* d = vertices + indices[3 * t + 2] * 5;
            float cross = (b[0] - a[0]) * (d[1] - a[1]) - (b[1] - a[1]) * (d[0] - a[0]);
            EXPECT_LT(cross, 0) << "triangle " << t;
        }
    }
}

// The caption box is the picture as large as it shows at the path's middle, over the text
// scale; its units times the caption scale give back the picture's own size.
TEST(UiCardSelect, CaptionBoxFollowsThePicturesShownSize) {
    struct Case {
        float w, h, textScale;
    };
    for (const Case& c : {Case{800, 600, 1.0f}, Case{800, 600, 2.0f}, Case{1600, 400, 1.0f}, Case{300, 600, 0.5f}}) {
        UiCardSelectParams params = {0.6f, 0.5f, -0.2f, 0.0f, c.textScale, 4};
        CUiCardSelect select(params, nullptr);
        select.LayoutPath(c.w, c.h);
        float boxWidth = 0, boxHeight = 0, scale = 0;
        ASSERT_TRUE(select.CaptionBox(c.w, c.h, &boxWidth, &boxHeight, &scale)) << c.w;
        EXPECT_NEAR(boxWidth * scale, 0.6f * 0.875f, 1e-5f) << c.w;
        EXPECT_NEAR(boxHeight * scale, 0.5f * 0.875f, 1e-5f) << c.w;
        // The picture's half-width projected through the control's view, in its units.
        float shown = 0.3f * 0.875f / UI_CARD_SELECT_EYE_DISTANCE / std::tan(select.FieldOfView() / 2) * c.w / 2;
        EXPECT_NEAR(boxWidth * c.textScale, 2 * shown, 0.01f) << c.w;
    }
    UiCardSelectParams params = {0.6f, 0.5f, -0.2f, 0.0f, 1.0f, 4};
    CUiCardSelect select(params, nullptr);
    float boxWidth, boxHeight, scale;
    EXPECT_FALSE(select.CaptionBox(0, 600, &boxWidth, &boxHeight, &scale));
    EXPECT_FALSE(select.CaptionBox(800, 0, &boxWidth, &boxHeight, &scale));
}

}  // namespace
