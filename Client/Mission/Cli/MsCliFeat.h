#pragma once
// Feat boards: the rows the server sends for a board the feat window asked for, kept by the
// board's two numbers and answered from the cache for a minute after the board completed.

#include <stdint.h>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

constexpr unsigned MISSION_FEAT_NAMES = 8;
// The server names boards by a u16 and a u8; the client keeps at most this many.
constexpr unsigned MISSION_FEAT_MAX_BOARDS = 256;
constexpr uint32_t MISSION_FEAT_CACHE_MS = 60000;

struct MissionFeatRow {
    uint32_t boardId = 0;
    uint32_t rowValue = 0;
    uint32_t boardPart = 0;
    uint32_t row = 0;
    uint32_t rowNumber = 0;
    const char16_t* text = nullptr;
    uint32_t nameCount = 0;
    const char16_t* names[MISSION_FEAT_NAMES] = {};
    std::u16string buffer;  // the text, then each name, each terminated
};

struct MissionFeatBoard {
    uint32_t boardKey = 0;
    uint32_t boardId = 0;
    uint32_t boardPart = 0;
    std::vector<std::unique_ptr<MissionFeatRow>> rows;  // by row number, null where none came
    uint32_t completedAt = 0;
    uint32_t complete = 0;
};

using MissionFeatTable = std::unordered_map<uint32_t, std::unique_ptr<MissionFeatBoard>>;

// The row, or null when the board or the row does not exist.
const MissionFeatRow* MissionCliFeatGetEntry(uint32_t boardId, uint32_t boardPart, uint32_t row);
// Asks for a board: within a minute of its completion only the window is told again.
void MissionCliRequestFeatBoard(uint32_t boardId, uint32_t boardPart);

// Message bodies. names holds count strings of 20 units each, back to back.
int MsCliFeatOnRow(uint32_t boardId, uint32_t rowValue, uint32_t boardPart, uint32_t row, uint32_t rowNumber,
                   const char16_t* text, uint32_t nameCount, const char16_t* names, unsigned nameChars);
int MsCliFeatOnComplete(uint32_t boardId, uint32_t boardPart);
