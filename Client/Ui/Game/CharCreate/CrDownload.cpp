#include "Client/Ui/Game/CharCreate/CrDownload.h"

#include "Base/Rtl/File.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Exe/ExeFile.h"
#include "Client/Composite/CpsEnum.h"
#include "Client/Download/DnApi.h"
#include "Client/Item/Cli/ItCliApi.h"
#include "Engine/Controls/CtlImg.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Text/Text.h"

#include <algorithm>
#include <unordered_map>

namespace {

struct FileNode {
    HFile file = nullptr;
    bool ready = false;
};

std::unordered_map<uint32_t, FileNode>& Cache() {
    static std::unordered_map<uint32_t, FileNode> cache(8);
    return cache;
}

constexpr uint32_t ICONS[ITEM_EQUIP_SLOTS] = {CR_DOWNLOAD_NO_ICON, CR_DOWNLOAD_NO_ICON, 2, 3, 4, 5, 6, 2, 2};
constexpr uint32_t TEXT_WAITING = 684;
constexpr float FADE = 0.5f;
constexpr float ICON_SIZE = 24, TEXT_GAP = 4;

struct Icon {
    float from, to, t;
    uint32_t slot;
};

class CDownload : public CCtlInstance {
public:
    void OnCreate(uintptr_t) {
        uint32_t frame = ThisFrame();
        uint32_t text =
            FrameCreate(frame, 0, CR_DOWNLOAD_CHILD_TEXT, CtlTextProc, (uintptr_t)TextBuildCoded(TEXT_WAITING), u"Text");
        FrameSetOpacity(text, 0);
        FrameRegisterMessage(frame, FRAME_MSG_PREPARE);
        m_icons.reserve(ITEM_EQUIP_SLOTS);
    }

    bool OnMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t* result) {
        switch (hdr.msgId) {
        case FRAME_MSG_PREPARE: Prepare(wparam ? *(const float*)wparam : 0); return false;
        case FRAME_MSG_LAYOUT:
            if (wparam)
                Layout(*(const FrameLayoutMsg*)wparam);
            return true;
        case CR_DOWNLOAD_MSG_ADD: Add((uint32_t)wparam); return true;
        case CR_DOWNLOAD_MSG_REMOVE: Remove((uint32_t)wparam); return true;
        case CR_DOWNLOAD_MSG_GET_SLOTS: {
            uint32_t* out = (uint32_t*)wparam;
            for (size_t i = 0; out && i < m_icons.size(); ++i)
                out[i] = m_icons[i].slot;
            *result = (uint32_t)m_icons.size();
            return true;
        }
        default: return false;
        }
    }

private:
    uint32_t Text() const { return FrameGetChild(ThisFrame(), CR_DOWNLOAD_CHILD_TEXT); }

    void Add(uint32_t slot) {
        if (slot >= ITEM_EQUIP_SLOTS || ICONS[slot] == CR_DOWNLOAD_NO_ICON)
            return;
        for (const Icon& icon : m_icons)
            if (icon.slot == slot)
                return;
        if (m_icons.empty())
            FrameFade(Text(), FADE, 0, 1, 0);
        // An icon of the slot still fading out goes at once: one child per code.
        if (uint32_t fading = FrameGetChild(ThisFrame(), CR_DOWNLOAD_CHILD_ICON0 + slot))
            FrameDestroy(fading);
        uint32_t frame = FrameCreate(ThisFrame(), 0, CR_DOWNLOAD_CHILD_ICON0 + slot, CtlImageListProc, 0, nullptr);
        FrameFade(frame, FADE, 0, 1, 0);
        m_icons.push_back({0, 0, 0, slot});
        Relayout();
        // The new icon appears where it belongs; only the others slide.
        Icon& added = m_icons.back();
        added.from = added.to;
        added.t = 1;
        Place(added);
    }

    void Remove(uint32_t slot) {
        auto it = std::find_if(m_icons.begin(), m_icons.end(), [slot](const Icon& icon) { return icon.slot == slot; });
        if (it == m_icons.end())
            return;
        if (uint32_t frame = FrameGetChild(ThisFrame(), CR_DOWNLOAD_CHILD_ICON0 + slot))
            FrameFade(frame, FADE, 1, 0, FRAME_FADE_DESTROY);
        m_icons.erase(it);
        Relayout();
        if (m_icons.empty())
            FrameFade(Text(), FADE, 1, 0, 0);
    }

    // The text at the left at its own size; the icons after it.
    void Layout(const FrameLayoutMsg& msg) {
        Vec2 size = FrameMeasure(Text(), Vec2{msg.clientWidth, msg.clientHeight});
        FrameSetRect(Text(), Vec2{0, 0}, Vec2{size.x, msg.clientHeight > size.y ? msg.clientHeight : size.y});
        if (size.x != m_textWidth) {
            m_textWidth = size.x;
            Relayout();
        }
    }

    void Relayout() {
        float x = m_textWidth + TEXT_GAP;
        for (Icon& icon : m_icons) {
            icon.from = icon.from + (icon.to - icon.from) * icon.t;
            icon.to = x;
            icon.t = 0;
            x += CR_DOWNLOAD_ICON_PITCH;
        }
    }

    void Prepare(float elapsed) {
        for (Icon& icon : m_icons) {
            icon.t = std::min(1.0f, icon.t + (elapsed > 0 ? elapsed : 0));
            Place(icon);
        }
    }

    void Place(const Icon& icon) {
        if (uint32_t frame = FrameGetChild(ThisFrame(), CR_DOWNLOAD_CHILD_ICON0 + icon.slot))
            FrameSetRect(frame, Vec2{icon.from + (icon.to - icon.from) * icon.t, 0}, Vec2{ICON_SIZE, ICON_SIZE});
    }

    std::vector<Icon> m_icons;
    float m_textWidth = 0;
};

}  // namespace

void CrItemFileList(uint32_t item, std::vector<uint32_t>* files) {
    files->clear();
    // An item the module dropped meanwhile has nothing left to wait for.
    if (!ItemCliValidate(item))
        return;
    const ItemCliData& data = ItemCliGetData(item);
    if (data.flags & CR_ITEM_FLAG_COMPOSITE)
        CompositeEnumFiles(1, &data.fileId, files);
    else
        files->push_back(data.fileId);
    files->erase(std::remove(files->begin(), files->end(), 0u), files->end());
}

bool CrFileReady(uint32_t fileId, bool closeWhenDone) {
    auto& cache = Cache();
    auto found = cache.find(fileId);
    if (found == cache.end()) {
        DownloadRequest(1, &fileId, DOWNLOAD_FLAG_HIGH_PRIORITY);
        found = cache.emplace(fileId, FileNode{}).first;
    }
    FileNode& node = found->second;
    if (node.ready)
        return true;
    if (!node.file) {
        node.file = FileOpenId(fileId, FILE_OPEN_READ, nullptr);
        if (!node.file)
            return false;
    }
    if (!FileIsReadDone(node.file))
        return false;
    node.ready = true;
    if (closeWhenDone) {
        HandleClose(node.file);
        node.file = nullptr;
    }
    return true;
}

bool CrItemFilesReady(uint32_t item, std::vector<uint32_t>* scratch) {
    CrItemFileList(item, scratch);
    for (uint32_t fileId : *scratch)
        if (!CrFileReady(fileId, true))
            return false;
    return true;
}

void CrFileCacheClear() {
    for (auto& entry : Cache())
        if (entry.second.file)
            HandleClose(entry.second.file);
    Cache().clear();
}

unsigned CrFileCacheCount() {
    return (unsigned)Cache().size();
}

bool CrFileCacheIsReady(uint32_t fileId) {
    auto found = Cache().find(fileId);
    return found != Cache().end() && found->second.ready;
}

uint32_t CrDownloadIcon(uint32_t equipSlot) {
    return equipSlot < ITEM_EQUIP_SLOTS ? ICONS[equipSlot] : CR_DOWNLOAD_NO_ICON;
}

uint32_t CrDownloadProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return CtlInstanceProc<CDownload>(hdr, wparam, lparam);
}
