#include "Client/Download/DnCtl.h"

#include "Client/Const/Programmer/ConstTxtEmb.h"
#include "Client/Download/DnDlg.h"
#include "Client/Download/DnTrack.h"

#include <stdio.h>

constexpr unsigned TEXT_CONNECTING = 14;
constexpr uint64_t STATUS_MB = 1024000;

std::string DnCtlFormatStatus(unsigned kind, uint64_t bytes, uint32_t rate) {
    char line[128];
    unsigned kb = (unsigned)(((uint64_t)rate + 512) / 1024);
    switch (kind) {
        case DNTRACK_KIND_DOWNLOADING:
            if (bytes >= STATUS_MB)
                snprintf(line, sizeof(line), "Downloading %u.%uMB (%uKB/sec)", (unsigned)(bytes / STATUS_MB),
                         (unsigned)(bytes / 102400 % 10), kb);
            else
                snprintf(line, sizeof(line), "Downloading %uKB (%uKB/sec)", (unsigned)(bytes / 1024), kb);
            return line;
        case DNTRACK_KIND_DECOMPRESSING:
            return "Decompressing";
        case DNTRACK_KIND_LOADING:
            return "Loading";
        case DNTRACK_KIND_FAILED:
            return "Download failed!";
        default:
            return ConstTxtEmbGet(TEXT_CONNECTING);
    }
}

std::string DnCtlFormatFiles(uint32_t filesRemaining) {
    if (filesRemaining == UINT32_MAX)
        return std::string();
    char line[64];
    snprintf(line, sizeof(line), filesRemaining == 1 ? "%u file remaining" : "%u files remaining", filesRemaining);
    return line;
}

void DnCtlDecodeBc1Block(const uint8_t block[8], uint8_t* rgba, unsigned stride) {
    unsigned c0 = block[0] | block[1] << 8, c1 = block[2] | block[3] << 8;
    uint8_t colours[4][4];
    for (int i = 0; i < 2; ++i) {
        unsigned c = i ? c1 : c0;
        unsigned r = c >> 11, g = c >> 5 & 63, b = c & 31;
        colours[i][0] = (uint8_t)(r << 3 | r >> 2);
        colours[i][1] = (uint8_t)(g << 2 | g >> 4);
        colours[i][2] = (uint8_t)(b << 3 | b >> 2);
        colours[i][3] = 255;
    }
    bool four = c0 > c1;
    for (int ch = 0; ch < 3; ++ch) {
        unsigned a = colours[0][ch], b = colours[1][ch];
        colours[2][ch] = (uint8_t)(four ? (2 * a + b + 1) / 3 : (a + b + 1) / 2);
        colours[3][ch] = (uint8_t)(four ? (a + 2 * b + 1) / 3 : 0);
    }
    colours[2][3] = 255;
    colours[3][3] = four ? 255 : 0;
    uint32_t indices = block[4] | block[5] << 8 | block[6] << 16 | (uint32_t)block[7] << 24;
    for (unsigned p = 0; p < 16; ++p, indices >>= 2) {
        unsigned index = indices & 3;
        if (!four && index == 3)
            continue;
        uint8_t* out = rgba + ((p / 4) * stride + p % 4) * 4;
        for (int ch = 0; ch < 4; ++ch)
            out[ch] = colours[index][ch];
    }
}

void DnCtl::Draw(DnDlg* dlg) const {
    switch (kind) {
        case FILL:
            dlg->FillRect(rect, colour);
            break;
        case FRAME:
            dlg->FillRect({rect.left, rect.top, rect.right, rect.top + 2}, colour);
            dlg->FillRect({rect.left, rect.bottom - 2, rect.right, rect.bottom}, colour);
            dlg->FillRect({rect.left, rect.top + 2, rect.left + 2, rect.bottom - 2}, colour);
            dlg->FillRect({rect.right - 2, rect.top + 2, rect.right, rect.bottom - 2}, colour);
            break;
        case VALUE_BAR: {
            uint32_t v = value > DNTRACK_VALUE_MAX ? DNTRACK_VALUE_MAX : value;
            int right = rect.left + (int)((int64_t)(rect.right - rect.left) * v / DNTRACK_VALUE_MAX);
            dlg->FillRect({rect.left, rect.top, right, rect.bottom}, colour);
            break;
        }
        case LABEL:
            dlg->Text(textFlags, colour, rect, text.c_str());
            break;
        case BUTTON:
            dlg->FillRect(rect, 0xFF404040u);
            dlg->FillRect({rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1}, colour);
            dlg->Text(textFlags | OS_TEXT_CENTER | OS_TEXT_VCENTER, 0xFF000000u, rect, text.c_str());
            break;
    }
}
