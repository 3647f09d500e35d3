#include "Client/Ui/Game/Social/GmChat.h"

#include "Base/Rtl/Log.h"
#include "Base/Rtl/Str.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Char/Cli/CharCliText.h"
#include "Client/Chat/ChatEdit.h"
#include "Client/Chat/ChatLog.h"
#include "Client/Comm/CommCli.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrKey.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrText.h"
#include "Engine/Text/Text.h"

#include <deque>
#include <string>
#include <unordered_map>

namespace {

constexpr uint32_t TEXT_LAYER_MASK = 1u << FRAME_CONTENT_TEXT_LAYER;
// Space between two lines, beyond a wrapped line's own pitch.
constexpr float LINE_GAP = 2;
// A height no chat line reaches, to measure a line's wrapped height.
constexpr float MEASURE_HEIGHT = 1000000;
constexpr float EDIT_MARGIN = 3;
// Hidden until the user types; it talks to the input method.
constexpr uint32_t EDIT_STYLE = (uint32_t)FRAME_STYLE_HIDDEN | (uint32_t)CTL_EDIT_STYLE_ENABLE_IME;

const uint32_t LINE_MESSAGES[] = {UI_MSG_CHAT_MESSAGE, UI_MSG_CHAT_CHANNEL_MESSAGE, UI_MSG_CHAT_PLAYER_MESSAGE,
                                  UI_MSG_CHAT_SERVER_MESSAGE};

struct Line {
    uint32_t channel;
    int32_t serial;  // the decode request's index
    bool decoded;
    std::u16string shown;
};

struct Window {
    std::deque<Line> lines;  // oldest first
    uint32_t nextSerial = 0;  // wraps; a decode index is its bits
    uint32_t edit = 0;
    bool typing = false;
    // The lines the last content build drew (the newest decoded ones that fit), oldest first.
    std::u16string drawnText;
};

// The windows by frame, for the shown-text query.
std::unordered_map<uint32_t, Window*> s_windows;

Window* Get(const FrameMsgHdr& hdr) {
    return hdr.param ? (Window*)*hdr.param : nullptr;
}

// A line from outside names a channel of the chat's: the server's channel number is checked.
bool ChannelIsChat(uint32_t channel, const char* what) {
    if (channel < COMM_TYPES)
        return true;
    LogWrite(LOG_TYPE_ERROR, "Chat: %s on channel %u, which is no chat channel", what, channel);
    return false;
}

// "Speaker: " before the coded text, or the text alone without a speaker.
void Compose(const char16_t* speaker, const char16_t* text, TArray<char16_t>* coded) {
    coded->Clear();
    std::u16string name = speaker ? ChatLiteral(speaker) : std::u16string();
    if (name.empty()) {
        coded->Add(text, StrLen(text) + 1);
        return;
    }
    name += u": ";
    TextBufferSetArgs(coded, GM_CHAT_LITERAL_STRING, {{TEXT_PARAM_STR1, name.c_str()}});
    TextBufferConcatCoded(coded, text);
}

void Show(uint32_t frameId, Window* window, uint32_t channel, const char16_t* coded) {
    if (ChatLogIsChannelHidden(channel))
        return;
    window->lines.push_back({channel, (int32_t)window->nextSerial++, false, {}});
    while (window->lines.size() > GM_CHAT_LINES_KEPT)
        window->lines.pop_front();
    FrameDecodeText(frameId, coded, window->lines.back().serial);
}

// A new window shows what the log kept.
void Fill(uint32_t frameId, Window* window) {
    unsigned cursor = 0;
    uint32_t channel;
    while (const char16_t* text = ChatLogEnum(&cursor, &channel, nullptr))
        if (channel < COMM_TYPES && TextValidateCoded(text))
            Show(frameId, window, channel, text);
}

void OnLine(uint32_t frameId, Window* window, uint32_t msgId, uintptr_t payload) {
    uint32_t channel;
    TArray<char16_t> coded;
    if (!GmChatBuildLine(msgId, payload, &channel, &coded))
        return;
    // The error line of the unlogged channel is the game view's own.
    if (!ChatChannelIsValid(channel))
        return;
    ChatLogAdd(coded.Ptr(), channel);
    Show(frameId, window, channel, coded.Ptr());
}

void OnDecoded(uint32_t frameId, Window* window, const FrameTextDecoded& decoded) {
    for (Line& line : window->lines) {
        if (line.serial != decoded.index)
            continue;
        line.decoded = true;
        line.shown = decoded.text ? decoded.text : u"";
        FrameInvalidateLayers(frameId, TEXT_LAYER_MASK);
        return;
    }
}

// Up and Down in the edit line browse the lines sent before, older and newer; past the
// newest the line is empty again.
uint32_t HistoryKeysProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == FRAME_MSG_KEY_DOWN) {
        const FrameKeyDownMsg& key = *(const FrameKeyDownMsg*)wparam;
        if (key.key == GM_CHAT_KEY_UP || key.key == GM_CHAT_KEY_DOWN) {
            const char16_t* line = key.key == GM_CHAT_KEY_UP ? ChatEditHistoryOlder() : ChatEditHistoryNewer();
            if (line || key.key == GM_CHAT_KEY_DOWN) {
                CtlEditSetText(hdr.frameId, line ? line : u"");
                const uint32_t end = line ? StrLen(line) : 0;
                CtlEditSetSelection(hdr.frameId, end, end);
            }
            return 0;
        }
    }
    return FrameDefProc(hdr, wparam, lparam);
}

// The edit line's height: a line of the window's font and a margin round it.
float EditHeight(uint32_t frameId) {
    return FrameGetFontHeight(frameId) + 2 * EDIT_MARGIN;
}

// The edit line along the bottom, shown while the user types.
void PlaceEdit(uint32_t frameId, Window* window, float width) {
    if (window->edit)
        FrameSetRect(window->edit, {0, 0}, {width, EditHeight(frameId)});
}

// The half-typed line outlives the window: the next one (the game view's rebuild between
// maps) takes it up, typing again when the user was.
void Keep(Window* window) {
    if (!window->edit || !FrameIsValid(window->edit))
        return;
    char16_t text[COMM_CLI_TEXT_CHARS];
    CtlEditGetText(window->edit, COMM_CLI_TEXT_CHARS, text);
    ChatEditSetMessageFragment(text, window->typing);
}

void StartTyping(uint32_t frameId, Window* window) {
    if (!window->edit)
        return;
    if (!window->typing) {
        window->typing = true;
        ChatEditHistoryResetCursor();
        FrameShow(window->edit, true);
        FrameInvalidateLayers(frameId, TEXT_LAYER_MASK);
    }
    FrameSetFocus(window->edit);
    Keep(window);
}

// The typed text stays unless the user cancels it.
void EndTyping(uint32_t frameId, Window* window, bool clear) {
    if (!window->edit)
        return;
    if (clear)
        CtlEditSetText(window->edit, u"");
    if (!window->typing) {
        Keep(window);
        return;
    }
    window->typing = false;
    if (FrameGetFocus() == window->edit)
        FrameSetFocus(0);
    FrameShow(window->edit, false);
    FrameInvalidateLayers(frameId, TEXT_LAYER_MASK);
    Keep(window);
}

void Restore(uint32_t frameId, Window* window) {
    if (!ChatEditHasFragments())
        return;
    TArray<char16_t> text;
    bool hadFocus = false;
    ChatEditGetMessageFragment(&text, &hadFocus);
    CtlEditSetText(window->edit, text.Ptr());
    if (hadFocus)
        StartTyping(frameId, window);
}

// Enter: the typed line goes to the game server as it stands (slash commands too, with the
// value 0) and into the edit history; typing ends.
void Send(uint32_t frameId, Window* window) {
    char16_t text[COMM_CLI_TEXT_CHARS];
    CtlEditGetText(window->edit, COMM_CLI_TEXT_CHARS, text);
    if (text[0]) {
        ChatEditHistoryAdd(text);
        ChatEditHistoryResetCursor();
        CommCliSendCommand(text, 0);
    }
    EndTyping(frameId, window, true);
}

void OnEditNotify(uint32_t frameId, Window* window, const FrameNotification& n) {
    if (n.frameId != window->edit)
        return;
    switch (n.code) {
    case CTL_EDIT_NOTIFY_CHANGED: Keep(window); return;
    case CTL_EDIT_NOTIFY_ENTER: Send(frameId, window); return;
    case CTL_EDIT_NOTIFY_ESC: EndTyping(frameId, window, false); return;
    default: return;
    }
}

// From the bottom up (above the edit line while the user types), newest first, each line
// wrapped to the width, until the next would leave the top.
void Build(uint32_t frameId, Window* window, const FrameBuildContentMsg& msg) {
    window->drawnText.clear();
    float bottom = window->typing ? EditHeight(frameId) + LINE_GAP : 0;
    for (auto it = window->lines.rbegin(); it != window->lines.rend(); ++it) {
        if (!it->decoded || it->shown.empty())
            continue;
        const float measureRect[4] = {0, 0, msg.width, MEASURE_HEIGHT};
        float size[2];
        FrameMeasureText(size, frameId, it->shown.c_str(), -1, measureRect, 0, FRAME_TEXT_STYLE_DEFAULT,
                         GM_CHAT_TEXT_EFFECTS, nullptr);
        if (size[1] <= 0)
            continue;
        if (bottom + size[1] > msg.height)
            break;
        const float rect[4] = {0, bottom, msg.width, bottom + size[1]};
        FrameSetContentText(frameId, it->shown.c_str(), -1, rect, FRAME_TEXT_BOTTOM, FRAME_TEXT_STYLE_DEFAULT,
                            GM_CHAT_TEXT_EFFECTS, 0, nullptr, nullptr, FRAME_CONTENT_TEXT_LAYER);
        window->drawnText.insert(0, window->drawnText.empty() ? it->shown : it->shown + u"\n");
        bottom += size[1] + LINE_GAP;
    }
}

}  // namespace

bool GmChatBuildLine(uint32_t msgId, uintptr_t payload, uint32_t* channel, TArray<char16_t>* coded) {
    if (!payload)
        return false;
    const char16_t* speaker = nullptr;
    const char16_t* text = nullptr;
    const char* what = "a line";
    switch (msgId) {
    case UI_MSG_CHAT_MESSAGE: {
        const CommCliUiChat& chat = *(const CommCliUiChat*)payload;
        *channel = chat.channel;
        text = chat.text;
        break;
    }
    case UI_MSG_CHAT_CHANNEL_MESSAGE: {
        const CharUiChannelMessage& message = *(const CharUiChannelMessage*)payload;
        *channel = message.channel;
        text = message.text;
        speaker = message.tag;
        what = "a channel line";
        break;
    }
    case UI_MSG_CHAT_PLAYER_MESSAGE: {
        const CharUiPlayerMessage& message = *(const CharUiPlayerMessage*)payload;
        *channel = message.channel;
        text = message.text;
        speaker = message.playerId ? CharCliPlayerGetName(message.playerId) : nullptr;
        what = "a player's line";
        break;
    }
    case UI_MSG_CHAT_SERVER_MESSAGE: {
        const CharUiServerMessage& message = *(const CharUiServerMessage*)payload;
        *channel = message.channel;
        text = message.text;
        speaker = message.sender;
        what = "a sender's line";
        break;
    }
    default: return false;
    }
    if (!text || !text[0])
        return false;
    if (!ChannelIsChat(*channel, what))
        return false;
    if (!TextValidateCoded(text)) {
        LogWrite(LOG_TYPE_ERROR, "Chat: %s that is no valid coded text is left out", what);
        return false;
    }
    Compose(speaker, text, coded);
    return true;
}

uint32_t GmChatProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_CREATE: {
        Window* window = new Window;
        *hdr.param = (uintptr_t)window;
        s_windows[hdr.frameId] = window;
        for (uint32_t msgId : LINE_MESSAGES)
            FrameRegisterMessage(hdr.frameId, msgId);
        FrameRegisterMessage(hdr.frameId, FRAME_MSG_LANGUAGE);
        window->edit = FrameCreate(hdr.frameId, EDIT_STYLE, GM_CHAT_CHILD_EDIT, CtlEditProc, 0, u"Edit");
        if (window->edit) {
            CtlEditSetMaxChars(window->edit, COMM_CLI_TEXT_CHARS);
            FrameSubclass(window->edit, HistoryKeysProc, 0);
            Restore(hdr.frameId, window);
        }
        Fill(hdr.frameId, window);
        return 0;
    }
    case FRAME_MSG_DESTROY:
        if (Window* window = Get(hdr)) {
            s_windows.erase(hdr.frameId);
            delete window;
        }
        *hdr.param = 0;
        return 0;
    default: break;
    }
    Window* window = Get(hdr);
    if (!window)
        return FrameDefProc(hdr, wparam, lparam);
    switch (hdr.msgId) {
    case FRAME_MSG_BUILD_CONTENT: {
        const FrameBuildContentMsg& msg = *(const FrameBuildContentMsg*)wparam;
        if (msg.layers & TEXT_LAYER_MASK)
            Build(hdr.frameId, window, msg);
        break;
    }
    case FRAME_MSG_TEXT_DECODED:
        OnDecoded(hdr.frameId, window, *(const FrameTextDecoded*)wparam);
        return 0;
    case FRAME_MSG_TEXT_STYLE:
        FrameInvalidateLayers(hdr.frameId, TEXT_LAYER_MASK);
        break;
    case FRAME_MSG_LAYOUT:
        PlaceEdit(hdr.frameId, window, ((const FrameLayoutMsg*)wparam)->clientWidth);
        break;
    case FRAME_MSG_CHILD_NOTIFY:
        OnEditNotify(hdr.frameId, window, *(const FrameNotification*)wparam);
        return 0;
    case FRAME_MSG_LANGUAGE:
        // The lines are read again in the new language.
        window->lines.clear();
        FrameCancelTextDecodes(hdr.frameId);
        Fill(hdr.frameId, window);
        FrameInvalidateLayers(hdr.frameId, TEXT_LAYER_MASK);
        return 0;
    case GM_CHAT_MSG_END_TYPING: EndTyping(hdr.frameId, window, false); return 0;
    case GM_CHAT_MSG_START_TYPING: StartTyping(hdr.frameId, window); return 0;
    case GM_CHAT_MSG_IS_TYPING: return window->typing ? 1 : 0;
    case GM_CHAT_MSG_CLOSE_EDIT: EndTyping(hdr.frameId, window, true); return 0;
    case GM_CHAT_MSG_FOCUS:
        // A hidden chat comes back before the user types into it.
        FrameShow(hdr.frameId, true);
        return 0;
    case GM_CHAT_MSG_WHISPER:
        // How a whisper line names its addressee is the server's: not built yet.
        return 0;
    default:
        for (uint32_t msgId : LINE_MESSAGES) {
            if (hdr.msgId == msgId) {
                OnLine(hdr.frameId, window, msgId, wparam);
                return 0;
            }
        }
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

void GmChatGetShownText(uint32_t frameId, TArray<char16_t>* text) {
    text->Clear();
    auto found = s_windows.find(frameId);
    const std::u16string shown = found == s_windows.end() ? std::u16string() : found->second->drawnText;
    text->Add(shown.c_str(), (unsigned)shown.size() + 1);
}
