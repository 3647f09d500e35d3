#include "Base/Compress/CmpApi.h"
#include "Base/Compress/CmpHuff.h"
#include "Base/Compress/CmpReference.h"

#include "Tests/Support/TestSupport.h"

#include <random>
#include <string.h>
#include <string>
#include <vector>

// The encoder's faster paths against its first implementation: the archive stores these
// bytes, so every input must come out exactly as before.

using Bytes = std::vector<uint8_t>;

static Bytes Pack(const Bytes& data, const Bytes* old, bool reference) {
    Bytes out(data.size());
    size_t bytes = 0;
    const uint8_t* oldData = old ? old->data() : nullptr;
    size_t oldBytes = old ? old->size() : 0;
    if (reference)
        CmpReferenceCompress(out.data(), &bytes, data.data(), data.size(), oldData, oldBytes);
    else
        CmpCompress(out.data(), &bytes, data.data(), data.size(), oldData, oldBytes, 0);
    out.resize(bytes);
    return out;
}

static void ExpectSame(const Bytes& data, const Bytes* old, const std::string& what) {
    Bytes ours = Pack(data, old, false);
    Bytes reference = Pack(data, old, true);
    ASSERT_EQ(ours.size(), reference.size()) << what;
    EXPECT_TRUE(ours == reference) << what;
}

static Bytes Random(size_t bytes, uint32_t seed, unsigned alphabet = 256) {
    std::mt19937 random(seed);
    Bytes data(bytes);
    for (uint8_t& b : data)
        b = (uint8_t)(random() % alphabet);
    return data;
}

static Bytes Words(size_t bytes, uint32_t seed) {
    static const char* const s_words[] = {"the", "archive", "stream", "block", "player", "server", "data",
                                          "and", "to", "a", "map", "guild", "version", "error", "record"};
    std::mt19937 random(seed);
    std::string text;
    while (text.size() < bytes) {
        text += s_words[random() % 15];
        text += random() % 11 ? " " : random() % 2 ? ".\n" : " " + std::to_string(random() % 100000) + ", ";
    }
    return Bytes(text.begin(), text.begin() + (ptrdiff_t)bytes);
}

// Odd bytes random, even bytes in runs: few matches, a block at almost every unit.
static Bytes Mixed(size_t bytes, uint32_t seed) {
    std::mt19937 random(seed);
    Bytes data(bytes);
    for (size_t i = 0; i < bytes; ++i)
        data[i] = i % 2 ? (uint8_t)random() : (uint8_t)(i / 64);
    return data;
}

static Bytes Periodic(size_t bytes, size_t period, uint32_t seed) {
    Bytes unit = Random(period, seed);
    Bytes data(bytes);
    for (size_t i = 0; i < bytes; ++i)
        data[i] = unit[i % period];
    return data;
}

// Stretches of text, random bytes, runs and repeats far and near, in random order.
static Bytes Patchwork(size_t bytes, uint32_t seed) {
    std::mt19937 random(seed);
    Bytes data;
    while (data.size() < bytes) {
        size_t n = 1 + random() % 3000;
        switch (random() % 5) {
        case 0: {
            Bytes part = Words(n, random());
            data.insert(data.end(), part.begin(), part.end());
            break;
        }
        case 1: {
            Bytes part = Random(n, random(), 1 + random() % 256);
            data.insert(data.end(), part.begin(), part.end());
            break;
        }
        case 2:
            data.insert(data.end(), n, (uint8_t)random());
            break;
        default:
            if (data.size() > 8) {
                size_t from = random() % data.size();
                for (size_t i = 0; i < n; ++i)
                    data.push_back(data[from + i % (data.size() - from)]);
            }
        }
    }
    data.resize(bytes);
    return data;
}

TEST(CmpReference, PlainBlocksAreTheFirstCodersBytes) {
    ExpectSame({}, nullptr, "empty");
    for (size_t n = 1; n <= 40; ++n) {
        ExpectSame(Bytes(n, 0), nullptr, "zeros " + std::to_string(n));
        ExpectSame(Random(n, (uint32_t)n, 3), nullptr, "tiny " + std::to_string(n));
        ExpectSame(Words(n, (uint32_t)n), nullptr, "tiny text " + std::to_string(n));
    }
    const size_t sizes[] = {100, 4095, 4096, 4097, 65535, 65536, 70000, 300000};
    for (size_t n : sizes) {
        std::string at = " " + std::to_string(n);
        ExpectSame(Bytes(n, 0xAB), nullptr, "run" + at);
        ExpectSame(Random(n, 7), nullptr, "random" + at);
        ExpectSame(Random(n, 8, 4), nullptr, "four letters" + at);
        ExpectSame(Words(n, 9), nullptr, "text" + at);
        ExpectSame(Mixed(n, 10), nullptr, "mixed" + at);
        ExpectSame(Patchwork(n, 11), nullptr, "patchwork" + at);
    }
    const size_t periods[] = {1, 2, 3, 4, 5, 7, 64, 255, 258, 1000, 32767, 32768, 32769, 40000};
    for (size_t period : periods)
        ExpectSame(Periodic(150000, period, (uint32_t)period), nullptr, "period " + std::to_string(period));
}

TEST(CmpReference, LargeAndRandomInputsAreTheFirstCodersBytes) {
    ExpectSame(Patchwork(3 << 20, 1), nullptr, "large patchwork");
    ExpectSame(Mixed(2 << 20, 2), nullptr, "large mixed");
    ExpectSame(Words(2 << 20, 3), nullptr, "large text");
    std::mt19937 random(42);
    for (int i = 0; i < 150; ++i) {
        size_t n = random() % 20000;
        uint32_t seed = random();
        ExpectSame(Patchwork(n, seed), nullptr, "patchwork seed " + std::to_string(seed));
        ExpectSame(Random(n, seed, 1 + random() % 8), nullptr, "small alphabet seed " + std::to_string(seed));
    }
}

// An edited copy of old: bytes replaced, inserted and removed at random places.
static Bytes Edited(const Bytes& old, uint32_t seed, int edits) {
    std::mt19937 random(seed);
    Bytes data = old;
    for (int i = 0; i < edits && data.size() > 64; ++i) {
        size_t at = random() % (data.size() - 32);
        switch (random() % 3) {
        case 0:
            data[at] ^= (uint8_t)(1 + random() % 255);
            break;
        case 1: {
            Bytes part = Random(random() % 40, random());
            data.insert(data.begin() + (ptrdiff_t)at, part.begin(), part.end());
            break;
        }
        default:
            data.erase(data.begin() + (ptrdiff_t)at, data.begin() + (ptrdiff_t)(at + random() % 32));
        }
    }
    return data;
}

TEST(CmpReference, DeltaBlocksAreTheFirstCodersBytes) {
    std::mt19937 random(3);
    for (int i = 0; i < 40; ++i) {
        size_t n = 8 + random() % 100000;
        uint32_t seed = random();
        Bytes old = i % 3 == 0 ? Words(n, seed) : i % 3 == 1 ? Patchwork(n, seed) : Mixed(n, seed);
        std::string at = " seed " + std::to_string(seed);
        ExpectSame(Edited(old, seed, 1 + (int)(random() % 60)), &old, "edited" + at);
        ExpectSame(old, &old, "unchanged" + at);
        Bytes shuffled = old;
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        ExpectSame(shuffled, &old, "shuffled" + at);
    }
    Bytes old = Words(400000, 5);
    ExpectSame(Edited(old, 6, 300), &old, "large edited");
    // The old copy is used only within a factor of two of the source's size.
    Bytes half(old.begin(), old.begin() + 200000);
    ExpectSame(half, &old, "half");
    ExpectSame(Bytes(old.begin(), old.begin() + 199999), &old, "under half");
    Bytes tiny = Words(7, 1);
    ExpectSame(tiny, &tiny, "tiny");
}

TEST(CmpReference, CodeLengthsAreTheFirstBuildsOnEveryFrequencyShape) {
    std::mt19937 random(9);
    for (int i = 0; i < 3000; ++i) {
        unsigned symbols = 1 + random() % CMP_HUFF_SYMBOLS_MAX;
        uint32_t frequencies[CMP_HUFF_SYMBOLS_MAX] = {};
        unsigned shape = random() % 6;
        for (unsigned s = 0; s < symbols; ++s) {
            switch (shape) {
            case 0: frequencies[s] = random() % 4; break;                       // many ties and unused
            case 1: frequencies[s] = random() % 100000; break;
            case 2: frequencies[s] = 1u << (random() % 31); break;             // steep: long codes
            case 3: frequencies[s] = s == random() % symbols ? 5 : 0; break;   // one or none in use
            case 4: frequencies[s] = random() % 2 ? 0x7FFFFFFF : 1; break;
            default: frequencies[s] = (uint32_t)random(); frequencies[s] >>= random() % 32; break;
            }
        }
        CmpHuffCode ours;
        CmpHuffBuild(&ours, frequencies, symbols);
        uint8_t lengths[CMP_HUFF_SYMBOLS_MAX];
        uint32_t codes[CMP_HUFF_SYMBOLS_MAX];
        unsigned count = 0;
        CmpReferenceHuffBuild(lengths, codes, &count, frequencies, symbols);
        ASSERT_EQ(ours.m_count, count) << "case " << i;
        ASSERT_EQ(0, memcmp(ours.m_lengths, lengths, symbols)) << "case " << i;
        ASSERT_EQ(0, memcmp(ours.m_codes, codes, symbols * sizeof(uint32_t))) << "case " << i;
    }
}
