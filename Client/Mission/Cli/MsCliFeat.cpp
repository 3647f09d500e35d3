#include "Client/Mission/Cli/MsCliFeat.h"

#include "Base/Rtl/Time.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Mission/Cli/MsCliContext.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrMsg.h"
#include "Net/Msg/MsgModule.h"

enum : unsigned { MSG_FEAT_ROW = 402 };

static uint32_t Key(uint32_t boardId, uint32_t boardPart) {
    return (boardId << 16) | boardPart;
}

static MissionFeatTable& Table() {
    return IMissionCliGetContext()->feats;
}

static MissionFeatBoard* Find(uint32_t boardId, uint32_t boardPart) {
    MissionFeatTable& table = Table();
    auto it = table.find(Key(boardId, boardPart));
    return it == table.end() ? nullptr : it->second.get();
}

const MissionFeatRow* MissionCliFeatGetEntry(uint32_t boardId, uint32_t boardPart, uint32_t row) {
    const MissionFeatBoard* board = Find(boardId, boardPart);
    if (!board || row >= board->rows.size())
        return nullptr;
    return board->rows[row].get();
}

static void BroadcastProgress(uint32_t boardId, uint32_t boardPart) {
    uint32_t payload[2] = {boardId, boardPart};
    FrameBroadcastMessage(UI_MSG_MISSION_FEAT_PROGRESS, (uintptr_t)payload, 0);
}

void MissionCliRequestFeatBoard(uint32_t boardId, uint32_t boardPart) {
    const MissionFeatBoard* board = Find(boardId, boardPart);
    if (board && board->complete && TimeGetMs() - board->completedAt < MISSION_FEAT_CACHE_MS) {
        BroadcastProgress(boardId, boardPart);
        return;
    }
    uint32_t request[] = {MISSION_CS_FEAT_BOARD, boardId & 0xffff, boardPart & 0xff};
    MsgModuleSend(sizeof(request), request);
}

static size_t Length(const char16_t* text, unsigned chars) {
    size_t length = 0;
    while (length < chars && text[length])
        ++length;
    return length;
}

int MsCliFeatOnRow(uint32_t boardId, uint32_t rowValue, uint32_t boardPart, uint32_t row, uint32_t rowNumber,
                   const char16_t* text, uint32_t nameCount, const char16_t* names, unsigned nameChars) {
    MissionFeatTable& table = Table();
    MissionFeatBoard* board = Find(boardId, boardPart);
    if (!board) {
        if (table.size() >= MISSION_FEAT_MAX_BOARDS)
            return MsgModuleDrop("MissionCliFeatAddRow", MSG_FEAT_ROW, "board beyond a full table", boardId);
        auto created = std::make_unique<MissionFeatBoard>();
        created->boardKey = Key(boardId, boardPart);
        created->boardId = boardId;
        created->boardPart = boardPart;
        board = created.get();
        table[board->boardKey] = std::move(created);
    }
    if (board->complete) {
        board->rows.clear();
        board->complete = 0;
    }
    auto entry = std::make_unique<MissionFeatRow>();
    entry->boardId = boardId;
    entry->rowValue = rowValue;
    entry->boardPart = boardPart;
    entry->row = row;
    entry->rowNumber = rowNumber;
    entry->nameCount = nameCount < MISSION_FEAT_NAMES ? nameCount : MISSION_FEAT_NAMES;
    // One buffer for every string; the pointers are taken once it stops growing.
    std::u16string& buffer = entry->buffer;
    size_t offsets[MISSION_FEAT_NAMES + 1];
    offsets[0] = 0;
    buffer.append(text, Length(text, 64)).push_back(0);
    for (uint32_t i = 0; i < entry->nameCount; ++i) {
        const char16_t* name = names + i * nameChars;
        offsets[i + 1] = buffer.size();
        buffer.append(name, Length(name, nameChars)).push_back(0);
    }
    entry->text = buffer.c_str();
    for (uint32_t i = 0; i < entry->nameCount; ++i)
        entry->names[i] = buffer.c_str() + offsets[i + 1];
    if (board->rows.size() <= row)
        board->rows.resize(row + 1);
    board->rows[row] = std::move(entry);
    return 1;
}

int MsCliFeatOnComplete(uint32_t boardId, uint32_t boardPart) {
    MissionFeatBoard* board = Find(boardId, boardPart);
    if (!board)
        return 1;
    if (board->complete)
        board->rows.clear();
    board->complete = 1;
    board->completedAt = TimeGetMs();
    BroadcastProgress(boardId, boardPart);
    return 1;
}
