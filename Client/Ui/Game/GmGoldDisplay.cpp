// The gold display frame and its coins.

#include "Client/Ui/Game/GmGold.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Exe/ExeArchive.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Handle.h"
#include "Client/Item/Cli/ItCliApi.h"
#include "Client/Ui/UiMsg.h"
#include "Client/Ui/UiTip.h"
#include "Engine/Controls/CtlImg.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlModel.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrCursor.h"
#include "Engine/Frame/FrImgList.h"
#include "Engine/Frame/FrModel.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrTip.h"
#include "Engine/Gr/Img/ImgFmt.h"
#include "Engine/Text/Text.h"
#include "Engine/Text/TextCoded.h"

#include <algorithm>

namespace {

constexpr uint32_t TEXT_STYLE = 0xa8300;
constexpr uint32_t TEXT_EFFECTS = 16;
constexpr uint32_t STRING_AMOUNT = 4;
constexpr uint32_t STRING_GOLD = 765;
constexpr uint32_t STRING_PLATINUM = 766;
constexpr uint32_t STRING_LABEL = 31685;
constexpr uint32_t COIN_PLATINUM = 0;
constexpr uint32_t COIN_GOLD = 1;

struct GoldDisplay {
    uint32_t frame;
    uint32_t amount;
    uint32_t style;
};

HFrameImageList s_coins;

HFrameImageList Coins() {
    if (!s_coins) {
        char16_t path[FILE_ID_MAX_PATH];
        MakeArchiveFilePath(path, GOLD_COIN_ART);
        s_coins = FrameImageListLoad(GR_FORMAT_ARGB_8888, 0, 0, {32, 32}, {64, 32}, path, 2);
    }
    return s_coins;
}

void SetTip(uint32_t frame, uint32_t stringId) {
    const char16_t* tip = TextBuildCoded(stringId);
    size_t chars = std::char_traits<char16_t>::length(tip) + 1;
    FrameSetTooltip(frame, 0, UiTipTextProc, tip, (uint32_t)(chars * sizeof(char16_t)));
}

uint32_t MakeText(uint32_t parent, uint32_t code) {
    uint32_t text = FrameCreate(parent, TEXT_STYLE, code, CtlTextProc, 0, nullptr);
    FrameSendMessage(text, CTL_TEXT_MSG_SET_EFFECTS, TEXT_EFFECTS, 0);
    uint32_t color = GOLD_COLOR_NORMAL;
    FrameSendMessage(text, CTL_TEXT_MSG_SET_COLOR, (uintptr_t)&color, 0);
    return text;
}

void MakeCoin(uint32_t parent, uint32_t code, uint32_t image, uint32_t iconStyle, uint32_t tip) {
    HFrameImageList coins = Coins();
    CtlImageListImage source = {coins, (int32_t)image};
    uint32_t coin = FrameCreate(parent, iconStyle, code, GmGoldIconProc, coins ? (uintptr_t)&source : 0, nullptr);
    SetTip(coin, tip);
}

void SetAmountText(uint32_t text, uint32_t amount) {
    TArray<char16_t> coded;
    TextEncodeString(&coded, STRING_AMOUNT, {{TEXT_PARAM_NUM1, amount}});
    CtlTextSetCodedText(text, coded.Ptr());
}

void RecolorIfAffording(const GoldDisplay& d) {
    bool withStorage = (d.style & GOLD_STYLE_AFFORD_WITH_STORAGE) != 0;
    if (!(d.style & GOLD_STYLE_AFFORD) && !withStorage)
        return;
    uint32_t available = ItemCliGetGold();
    if (withStorage) {
        uint32_t storage = ItemCliGetGoldStorage();
        available = available > UINT32_MAX - storage ? UINT32_MAX : available + storage;
    }
    uint32_t color = GmGoldAffordColor(available, d.amount);
    for (uint32_t code : {GOLD_CHILD_PLATINUM, GOLD_CHILD_GOLD, GOLD_CHILD_LABEL})
        if (uint32_t text = FrameGetChild(d.frame, code))
            FrameSendMessage(text, CTL_TEXT_MSG_SET_COLOR, (uintptr_t)&color, 0);
}

void Show(GoldDisplay* d, uint32_t amount) {
    d->amount = amount;
    GmGoldSplit split = GmGoldSplitAmount(amount, d->style);
    uint32_t platinum = FrameGetChild(d->frame, GOLD_CHILD_PLATINUM);
    uint32_t coin = FrameGetChild(d->frame, GOLD_CHILD_COIN_PLATINUM);
    FrameShow(platinum, split.showPlatinum);
    FrameShow(coin, split.showPlatinum);
    SetAmountText(FrameGetChild(d->frame, GOLD_CHILD_GOLD), split.gold);
    if (split.showPlatinum)
        SetAmountText(platinum, split.platinum);
    RecolorIfAffording(*d);
    FrameInvalidateLayout(d->frame);
}

// The pieces in the order they are laid out from the right edge leftwards.
struct Piece {
    uint32_t code;
    bool coin;
    float gapAfter;
};

void Layout(const GoldDisplay& d, float w, float h, Vec2* measured) {
    float side = std::min(h, 32.0f);
    GmGoldSplit split = GmGoldSplitAmount(d.amount, d.style);
    std::vector<Piece> pieces;  // left to right
    if (split.showPlatinum) {
        pieces.push_back({GOLD_CHILD_PLATINUM, false, 0});
        pieces.push_back({GOLD_CHILD_COIN_PLATINUM, true, GOLD_GAP});
    }
    pieces.push_back({GOLD_CHILD_GOLD, false, 0});
    pieces.push_back({GOLD_CHILD_COIN_GOLD, true, 0});
    if (d.style & GOLD_STYLE_LABEL)
        pieces.push_back({GOLD_CHILD_LABEL, false, 0});
    std::vector<Vec2> sizes;
    float total = 0;
    for (const Piece& p : pieces) {
        Vec2 s = p.coin ? Vec2{side, side} : FrameMeasure(FrameGetChild(d.frame, p.code), {w, h});
        sizes.push_back(s);
        total += s.x + p.gapAfter;
    }
    if (measured) {
        *measured = {total, side};
        return;
    }
    float x = d.style & GOLD_STYLE_LEFT ? 0 : w - total;
    for (size_t i = 0; i < pieces.size(); ++i) {
        FrameSetRect(FrameGetChild(d.frame, pieces[i].code), {x, pieces[i].coin ? 0.0f : -1.0f}, sizes[i]);
        x += sizes[i].x + pieces[i].gapAfter;
    }
}

}  // namespace

uint32_t GmGoldMakeCoinImage(uint32_t parent, uint32_t code, uint32_t image) {
    HFrameImageList coins = Coins();
    CtlImageListImage source = {coins, (int32_t)image};
    const uint32_t icon = FrameCreate(parent, 0, code, CtlImageListProc, coins ? (uintptr_t)&source : 0, nullptr);
    SetTip(icon, image == COIN_PLATINUM ? STRING_PLATINUM : STRING_GOLD);
    return icon;
}

uint32_t GmGoldProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    GoldDisplay* d = hdr.param ? (GoldDisplay*)*hdr.param : nullptr;
    switch (hdr.msgId) {
    case FRAME_MSG_CREATE: {
        ASSERT_MSG(!(hdr.style & GOLD_STYLE_AFFORD && hdr.style & GOLD_STYLE_AFFORD_WITH_STORAGE),
                   "!(showAffordability && showAffordabilityWithAccount)");
        d = new GoldDisplay{hdr.frameId, 0, hdr.style};
        *hdr.param = (uintptr_t)d;
        FrameSetMouseFlags(hdr.frameId, 0, FRAME_MOUSE_FLAGS_ALL);
        MakeText(hdr.frameId, GOLD_CHILD_PLATINUM);
        MakeText(hdr.frameId, GOLD_CHILD_GOLD);
        if (hdr.style & GOLD_STYLE_LABEL)
            CtlTextSetCodedText(MakeText(hdr.frameId, GOLD_CHILD_LABEL), TextBuildCoded(STRING_LABEL));
        uint32_t iconStyle = 0;
        if (!(hdr.style & GOLD_STYLE_NO_DRAG))
            iconStyle = hdr.style & GOLD_STYLE_CHARACTER ? (uint32_t)GOLD_ICON_STYLE_CHARACTER
                        : hdr.style & GOLD_STYLE_STORAGE ? (uint32_t)GOLD_ICON_STYLE_STORAGE
                                                         : 0u;
        MakeCoin(hdr.frameId, GOLD_CHILD_COIN_PLATINUM, COIN_PLATINUM, iconStyle, STRING_PLATINUM);
        MakeCoin(hdr.frameId, GOLD_CHILD_COIN_GOLD, COIN_GOLD, iconStyle, STRING_GOLD);
        uint32_t amount = 0;
        if (hdr.style & GOLD_STYLE_CHARACTER) {
            FrameRegisterMessage(hdr.frameId, UI_MSG_GOLD_CHARACTER);
            amount = ItemCliGetGold();
        } else if (hdr.style & GOLD_STYLE_STORAGE) {
            FrameRegisterMessage(hdr.frameId, UI_MSG_GOLD_STORAGE);
            amount = ItemCliGetGoldStorage();
        }
        if (hdr.style & (GOLD_STYLE_AFFORD | GOLD_STYLE_AFFORD_WITH_STORAGE))
            FrameRegisterMessage(hdr.frameId, UI_MSG_GOLD_CHARACTER);
        if (hdr.style & GOLD_STYLE_AFFORD_WITH_STORAGE)
            FrameRegisterMessage(hdr.frameId, UI_MSG_GOLD_STORAGE);
        Show(d, amount);
        return 0;
    }
    case FRAME_MSG_DESTROY:
        delete d;
        *hdr.param = 0;
        break;
    case FRAME_MSG_LAYOUT: {
        const FrameLayoutMsg& msg = *(const FrameLayoutMsg*)wparam;
        Layout(*d, msg.clientWidth, msg.clientHeight, nullptr);
        return 0;
    }
    case FRAME_MSG_MEASURE: {
        const FrameMeasureMsg& msg = *(const FrameMeasureMsg*)wparam;
        Layout(*d, msg.width, msg.height, msg.size);
        return 0;
    }
    case GOLD_MSG_SET_AMOUNT:
        Show(d, (uint32_t)wparam);
        return 0;
    case UI_MSG_GOLD_CHARACTER:
    case UI_MSG_GOLD_STORAGE: {
        const uint32_t* words = (const uint32_t*)wparam;
        bool follows = hdr.style & GOLD_STYLE_CHARACTER ? hdr.msgId == UI_MSG_GOLD_CHARACTER
                       : hdr.style & GOLD_STYLE_STORAGE ? hdr.msgId == UI_MSG_GOLD_STORAGE
                                                        : false;
        if (follows)
            Show(d, words[1]);
        else
            RecolorIfAffording(*d);
        return 0;
    }
    case FRAME_MSG_CHILD_NOTIFY: {
        const FrameNotification& n = *(const FrameNotification*)wparam;
        if (n.code == FRAME_NOTIFY_EX && n.childCode <= GOLD_CHILD_COIN_PLATINUM) {
            FrameNotify(hdr.frameId, FRAME_NOTIFY_EX, n.data, 0);
            return 0;
        }
        break;
    }
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

namespace {

struct CoinIcon {
    uint32_t frame;
    uint32_t style;
    uint32_t image;
    HFrameImageList list;  // a duplicate
    HGrModel dragModel;    // only during a drag
};

void CursorArt(uint32_t frame, uint32_t fileId, int32_t hotX, int32_t hotY) {
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, fileId);
    FrameSetCursorArt(frame, path, hotX, hotY);
}

bool SourceHasGold(const CoinIcon& coin) {
    if (!ItemCliHasInventory())
        return false;
    if (coin.style & GOLD_ICON_STYLE_CHARACTER)
        return ItemCliGetGold() != 0;
    if (coin.style & GOLD_ICON_STYLE_STORAGE)
        return ItemCliGetGoldStorage() != 0;
    return false;
}

void RefreshCursor(const CoinIcon& coin) {
    if (SourceHasGold(coin))
        CursorArt(coin.frame, GOLD_CURSOR_ART, 7, 14);
    else
        FrameSetCursor(coin.frame, FRAME_CURSOR_ARROW);
}

void BeginDrag(CoinIcon* coin, const FrameMouseMsg& msg) {
    if (msg.button != 0 || !SourceHasGold(*coin) || !coin->list)
        return;
    ASSERT_MSG(!coin->dragModel, "!m_dragModel");
    Vec2 texDims, texPos;
    HGrMaterial material = FrameImageListGetImage(coin->list, coin->image, &texDims, &texPos);
    const float rect[4] = {0, 0, GOLD_DRAG_SIDE, GOLD_DRAG_SIDE};
    coin->dragModel = FrameBuildQuad(rect, texPos, {texPos.x + texDims.x, texPos.y + texDims.y}, material);
    HandleClose(material);
    // The coin hangs from the pointer where it was taken.
    FrameCreateDragFrame(0, CtlDragModelProc, (uintptr_t)coin->dragModel, {GOLD_DRAG_SIDE, GOLD_DRAG_SIDE},
                         {msg.x, msg.y});
    FrameBeginDrag(coin->frame, 0, 0,
                   coin->style & GOLD_ICON_STYLE_CHARACTER ? GOLD_DRAG_CHARACTER : GOLD_DRAG_STORAGE, nullptr, 0);
}

void EndDrag(CoinIcon* coin, const FrameDragMsg& msg) {
    RefreshCursor(*coin);
    FrameDestroyDragFrame();
    ASSERT_MSG(coin->dragModel, "m_dragModel");
    HandleClose(coin->dragModel);
    coin->dragModel = nullptr;
    FrameNotify(coin->frame, FRAME_NOTIFY_EX, msg.result, 0);
}

}  // namespace

uint32_t GmGoldIconProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    CoinIcon* coin = hdr.param ? (CoinIcon*)*hdr.param : nullptr;
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE: {
        // The image control below draws the coin: it takes the image record.
        const FrameClassCreate& c = *(const FrameClassCreate*)wparam;
        *c.baseProc = CtlImageListProc;
        *c.baseParam = c.createParam;
        return 0;
    }
    case FRAME_MSG_CREATE: {
        const CtlImageListImage* image = *(const CtlImageListImage* const*)wparam;
        coin = new CoinIcon{hdr.frameId, hdr.style, image && image->imageIndex >= 0 ? (uint32_t)image->imageIndex : 0,
                            image && image->imageList ? (HFrameImageList)HandleDuplicate(image->imageList) : nullptr, nullptr};
        *hdr.param = (uintptr_t)coin;
        // Only a character's or storage's coins start gold drags.
        if (hdr.style & (GOLD_ICON_STYLE_CHARACTER | GOLD_ICON_STYLE_STORAGE)) {
            FrameRegisterMessage(hdr.frameId, UI_MSG_GOLD_CHARACTER);
            FrameRegisterMessage(hdr.frameId, UI_MSG_GOLD_STORAGE);
            RefreshCursor(*coin);
        } else {
            FrameEnable(hdr.frameId, false);
        }
        return 0;
    }
    case FRAME_MSG_DESTROY:
        if (coin) {
            if (coin->dragModel) {
                FrameDestroyDragFrame();
                HandleClose(coin->dragModel);
            }
            if (coin->list)
                HandleClose(coin->list);
            delete coin;
            *hdr.param = 0;
        }
        break;
    case UI_MSG_GOLD_CHARACTER:
    case UI_MSG_GOLD_STORAGE:
        if (coin)
            RefreshCursor(*coin);
        return 0;
    // The image control's own hover and press notices would reach the display as a
    // coin's notify 7, which is the drop result's: the coin keeps them.
    case FRAME_MSG_MOUSE_HOVER:
        return 0;
    case FRAME_MSG_MOUSE_DOWN:
        if (coin)
            BeginDrag(coin, *(const FrameMouseMsg*)wparam);
        return 0;
    case FRAME_MSG_DRAG_END:
        if (coin)
            EndDrag(coin, *(const FrameDragMsg*)wparam);
        return 0;
    case FRAME_MSG_DRAG_MOVE:
        // Over no acceptor the cursor says the gold cannot go there.
        if (coin) {
            if (((const FrameDragMsg*)wparam)->result == 0)
                CursorArt(hdr.frameId, GOLD_CURSOR_REFUSED_ART, 0, 0);
            else
                CursorArt(hdr.frameId, GOLD_CURSOR_ACCEPTED_ART, 0, 0);
        }
        return 0;
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}
