#include "Base/Os/Linux/OsWindow.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/OsLocale.h"
#include "Base/Os/Linux/OsSdl.h"
#include "Base/Os/Linux/OsUtil.h"
#include "Base/Rtl/Array.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Mem.h"
#include "Base/Rtl/Str.h"
#include "Base/Rtl/StrConv.h"

#include <SDL2/SDL.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <X11/Xlib.h>
#include <math.h>
#include <mutex>

struct WindowFont {
    FT_Face face;
    int height;  // 96-DPI units; negative: the character height
    bool bold;
    bool underline;
    bool fixed;
};

struct WindowSlot {
    uint8_t* bits;
    int bitsWidth;
    int bitsHeight;
    TArray<WindowFont> fonts{4};
    bool memDc;  // painting now
    OsWindow* owner;
    int width, height;  // asked for, 96-DPI units
    int dpi;
    bool systemMenu;
    SDL_Window* window;
    HOsWindow id;
    SDL_TimerID timer;
};

static TArray<WindowSlot*> s_slots{4};
static TArray<unsigned> s_freeSlots{4};
static HOsWindow s_current;

static FT_Library s_freetype;
static std::once_flag s_freetypeOnce;
static bool s_freetypeOk;
// Faces are made and freed on the library from more than one thread (the dialogs' and the
// graphics driver's), which FreeType needs serialised.
static std::mutex s_faceLock;

static void DoneFace(FT_Face face) {
    std::lock_guard<std::mutex> lock(s_faceLock);
    FT_Done_Face(face);
}

static WindowSlot* Slot(unsigned index) {
    return index < s_slots.Count() ? s_slots[index] : nullptr;
}

// The X screen's own size in millimetres, for displays whose outputs name none (virtual
// and remote ones): SDL reads only the outputs'.
static bool XScreenDpi(float* horizontal, float* vertical) {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    int screen = DefaultScreen(display);
    int mmWidth = DisplayWidthMM(display, screen), mmHeight = DisplayHeightMM(display, screen);
    bool known = mmWidth > 0 && mmHeight > 0;
    if (known) {
        *horizontal = (float)DisplayWidth(display, screen) * 25.4f / (float)mmWidth;
        *vertical = (float)DisplayHeight(display, screen) * 25.4f / (float)mmHeight;
    }
    XCloseDisplay(display);
    return known;
}

int OsGetDpi() {
    if (!OsSdlIsStarted())
        return 96;
    float diagonal, horizontal, vertical;
    if (SDL_GetDisplayDPI(0, &diagonal, &horizontal, &vertical) || horizontal <= 0 || vertical <= 0) {
        const char* driver = SDL_GetCurrentVideoDriver();
        if (!driver || StrCmpIA(driver, "x11") || !XScreenDpi(&horizontal, &vertical))
            return 96;
    }
    int dpi = (int)lroundf(horizontal < vertical ? horizontal : vertical);
    return dpi > 0 ? dpi : 96;
}

void OsGetScreenSize(OsSize* size) {
    size->width = size->height = 0;
    SDL_Rect bounds;
    if (OsSdlIsStarted() && !SDL_GetDisplayBounds(0, &bounds)) {
        size->width = bounds.w;
        size->height = bounds.h;
    }
}

float OsGetDpiScale() {
    return (float)OsGetDpi() / 96.0f;
}

static int Scale(int value, int dpi) {
    return (int)((int64_t)value * dpi / 96);
}

static int Unscale(int value, int dpi) {
    return (int)((int64_t)value * 96 / dpi);
}

// The Part's faces (the desktop's dialog and fixed-pitch fonts) as the installed faces
// that stand closest to them.
static const char* FamilyFor(const char* face, bool* fixed) {
    static const struct {
        const char* asked;
        const char* family;
        bool fixed;
    } s_faces[] = {
        {"Courier New", "DejaVu Sans Mono", true},
        {"Courier", "DejaVu Sans Mono", true},
        {"Lucida Console", "DejaVu Sans Mono", true},
        {"Consolas", "DejaVu Sans Mono", true},
        {"Times New Roman", "DejaVu Serif", false},
        {"Georgia", "DejaVu Serif", false},
    };
    *fixed = false;
    if (face)
        for (const auto& f : s_faces)
            if (!StrCmpIA(face, f.asked)) {
                *fixed = f.fixed;
                return f.family;
            }
    // "MS Shell Dlg", "Tahoma", "Arial", "Segoe UI" and anything else.
    return "DejaVu Sans";
}

static FT_Face LoadFace(const char* family, bool bold) {
    std::call_once(s_freetypeOnce, [] { s_freetypeOk = !FT_Init_FreeType(&s_freetype) && FcInit(); });
    if (!s_freetypeOk)
        return nullptr;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return nullptr;
    FcPatternAddString(pattern, FC_FAMILY, (const FcChar8*)family);
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return nullptr;
    FcChar8* file = nullptr;
    int index = 0;
    FT_Face face = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        std::lock_guard<std::mutex> lock(s_faceLock);
        if (FT_New_Face(s_freetype, (const char*)file, index, &face))
            face = nullptr;
    }
    if (!face)
        LogWrite(LOG_TYPE_ERROR, "No font face for \"%s\"", family);
    FcPatternDestroy(match);
    return face;
}

// Sizes the face for the window's DPI: a negative height is the character (em) height, a
// positive one the cell height (ascender to descender).
static void SizeFont(WindowFont* font, int dpi) {
    int pixels = Scale(font->height < 0 ? -font->height : font->height, dpi);
    if (pixels < 1)
        pixels = 1;
    if (font->height > 0 && font->face->units_per_EM && font->face->ascender - font->face->descender > 0)
        pixels = (int)((int64_t)pixels * font->face->units_per_EM / (font->face->ascender - font->face->descender));
    FT_Set_Pixel_Sizes(font->face, 0, (FT_UInt)(pixels < 1 ? 1 : pixels));
}

static void PaintSlot(unsigned index);

static void WindowProc(void* context, const OsWindowMsg* msg) {
    unsigned index = (unsigned)(uintptr_t)context;
    WindowSlot* data = Slot(index);
    if (msg->message == OS_WM_PAINT) {
        if (data && data->window)
            PaintSlot(index);
        return;
    }
    if (msg->message == OS_WM_BUTTON_DOWN || msg->message == OS_WM_BUTTON_DBLCLK) {
        if (data && data->window)
            SDL_RaiseWindow(data->window);
    }
    OsInputMsg record;
    MemZero(&record, sizeof(record));
    if (!OsInputTranslate(msg, &record))
        return;
    data = Slot(index);
    if (!data || !data->owner)
        return;
    switch (record.kind) {
    case OS_MSG_BUTTON_DOWN:
    case OS_MSG_MOUSE_MOVE:
    case OS_MSG_BUTTON_UP:
    case OS_MSG_WHEEL:
    case OS_MSG_TOUCH_DOWN:
    case OS_MSG_TOUCH_MOVE:
    case OS_MSG_TOUCH_UP:
        record.x = Unscale(record.x, data->dpi);
        record.y = Unscale(record.y, data->dpi);
        break;
    default:
        break;
    }
    data->owner->Input(&record);
}

OsWindow::OsWindow() : m_slot(~0u) {}

OsWindow::~OsWindow() {
    if (Slot(m_slot))
        Destroy();
}

bool OsWindow::Create(const char* title, int width, int height, bool systemMenu) {
    ASSERT(!Slot(m_slot));
    if (!OsSdlIsHeld())
        return false;
    int dpi = OsGetDpi();
    int pixelWidth = Scale(width, dpi), pixelHeight = Scale(height, dpi);
    OsSize screen;
    OsGetScreenSize(&screen);
    SDL_Window* window = SDL_CreateWindow(title ? title : "", (screen.width - pixelWidth) / 2,
                                          (screen.height - pixelHeight) / 2, pixelWidth, pixelHeight,
                                          SDL_WINDOW_SHOWN);
    if (!window) {
        LogWrite(LOG_TYPE_ERROR, "The window \"%s\" could not be made: %s", title ? title : "", SDL_GetError());
        return false;
    }
    unsigned index;
    if (s_freeSlots.Count()) {
        index = s_freeSlots.Pop();
    } else {
        index = s_slots.Add(nullptr);
    }
    WindowSlot* data = new WindowSlot();
    data->owner = this;
    data->width = width;
    data->height = height;
    data->dpi = dpi;
    data->systemMenu = systemMenu;
    data->window = window;
    data->id = SDL_GetWindowID(window);
    s_slots[index] = data;
    m_slot = index;
    s_current = data->id;
    OsInputRouteWindow(data->id, WindowProc, (void*)(uintptr_t)index);
    return true;
}

static void DestroyWindowOf(WindowSlot* data) {
    if (!data->window)
        return;
    if (data->timer)
        SDL_RemoveTimer(data->timer);
    data->timer = 0;
    OsInputUnrouteWindow(data->id);
    if (s_current == data->id)
        s_current = 0;
    SDL_DestroyWindow(data->window);
    data->window = nullptr;
}

void OsWindow::Destroy() {
    WindowSlot* data = Slot(m_slot);
    if (!data)
        return;
    ASSERT(!data->memDc);
    MemFree(data->bits);
    for (unsigned i = data->fonts.Count(); i--;)
        DoneFace(data->fonts[i].face);
    DestroyWindowOf(data);
    delete data;
    s_slots[m_slot] = nullptr;
    s_freeSlots.Add(m_slot);
    m_slot = ~0u;
    if (s_freeSlots.Count() == s_slots.Count()) {
        s_slots.Clear();
        s_freeSlots.Clear();
    }
}

int OsWindow::AddFont(int height, bool bold, bool underline, const char* face) {
    WindowSlot* data = Slot(m_slot);
    if (!data)
        return -1;
    WindowFont font = {nullptr, height, bold, underline, false};
    font.face = LoadFace(FamilyFor(face, &font.fixed), bold);
    if (!font.face)
        return -1;
    SizeFont(&font, data->dpi);
    return (int)data->fonts.Add(font);
}

static WindowFont* FontOf(WindowSlot* data, int font) {
    if (!data || font < 0 || (unsigned)font >= data->fonts.Count())
        return nullptr;
    return &data->fonts[(unsigned)font];
}

// The advance of one character in pixels, 0 when the face has no glyph for it.
static int Advance(FT_Face face, char32_t ch) {
    FT_UInt glyph = FT_Get_Char_Index(face, ch);
    if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT))
        return 0;
    return (int)((face->glyph->advance.x + 32) >> 6);
}

static int MeasurePixels(FT_Face face, const char* text, size_t bytes) {
    int width = 0;
    for (size_t at = 0; at < bytes;) {
        size_t used;
        char32_t ch = StrUtf8NextChar(text + at, bytes - at, &used);
        at += used;
        width += Advance(face, ch);
    }
    return width;
}

static bool BreaksWithoutSpaces() {
    // Chinese, Japanese and Korean lines break between any two characters.
    int page = OsGetAnsiCodePageKind();
    int language = OsGetUserLanguage();
    return (page == 5 && language == 8) || (page == 2 && language == 1) || (page == 3 && language == 6) ||
           (page == 4 && language == 7);
}

// The bytes of a line of length bytes that are drawn within width pixels: the whole line
// when it fits, else up to the last space that fits (or, in Chinese, Japanese and Korean,
// the last whole character), and always at least one character.
static size_t WrapBytes(FT_Face face, const char* text, size_t length, int width) {
    int used = 0;
    size_t fit = 0;
    while (fit < length) {
        size_t bytes;
        char32_t ch = StrUtf8NextChar(text + fit, length - fit, &bytes);
        int advance = Advance(face, ch);
        if (used + advance > width)
            break;
        used += advance;
        fit += bytes;
    }
    if (fit >= length)
        return length;
    size_t drawn = fit;
    if (!BreaksWithoutSpaces()) {
        size_t first;
        StrUtf8NextChar(text, length, &first);
        for (size_t at = fit + 1; at-- > first;)
            if (text[at] == ' ') {
                drawn = at;
                break;
            }
    }
    if (!drawn) {
        size_t bytes;
        StrUtf8NextChar(text, length, &bytes);
        drawn = bytes;
    }
    return drawn;
}

static void Blend(uint8_t* pixel, const uint8_t colour[3], unsigned alpha) {
    for (int c = 0; c < 3; ++c)
        pixel[c] = (uint8_t)((pixel[c] * (255 - alpha) + colour[c] * alpha + 127) / 255);
}

// Renders bytes of UTF-8 text from x on the baseline; plot(x, y, alpha) gets every covered
// pixel within clip. Returns the pen position past the last character.
template <typename Plot>
static int RenderGlyphs(FT_Face face, const char* text, size_t bytes, int x, int baseline, const OsRect& clip,
                        Plot plot) {
    for (size_t at = 0; at < bytes;) {
        size_t used;
        char32_t ch = StrUtf8NextChar(text + at, bytes - at, &used);
        at += used;
        FT_UInt glyph = FT_Get_Char_Index(face, ch);
        if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT) || FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL))
            continue;
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        int gx = x + face->glyph->bitmap_left, gy = baseline - face->glyph->bitmap_top;
        for (unsigned row = 0; row < bitmap.rows; ++row) {
            int py = gy + (int)row;
            if (py < clip.top || py >= clip.bottom)
                continue;
            const uint8_t* src = bitmap.buffer + (ptrdiff_t)row * bitmap.pitch;
            for (unsigned col = 0; col < bitmap.width; ++col) {
                int px = gx + (int)col;
                if (px < clip.left || px >= clip.right || !src[col])
                    continue;
                plot(px, py, src[col]);
            }
        }
        x += (int)((face->glyph->advance.x + 32) >> 6);
    }
    return x;
}

void OsWindow::DrawText(int font, const uint8_t colourBgr[3], const OsRect& rect, unsigned flags, const char* text,
                        const char** next) {
    size_t length = 0;
    while (text[length] && text[length] != '\n')
        ++length;
    WindowSlot* data = Slot(m_slot);
    WindowFont* f = FontOf(data, font);
    size_t drawn = length;
    int dpi = data ? data->dpi : 96;
    int left = Scale(rect.left, dpi), top = Scale(rect.top, dpi);
    int right = Scale(rect.right, dpi), bottom = Scale(rect.bottom, dpi);
    if (f && data->memDc && (flags & OS_TEXT_WRAP))
        drawn = WrapBytes(f->face, text, length, right - left);
    if (next) {
        size_t at = drawn;
        while (text[at] == ' ')
            ++at;
        if (text[at] == '\n')
            ++at;
        *next = text + at;
    }
    if (!f || !data->memDc)
        return;

    FT_Face face = f->face;
    int ascender = (int)(face->size->metrics.ascender >> 6);
    int cell = ascender - (int)(face->size->metrics.descender >> 6);
    int x = left;
    if (flags & (OS_TEXT_RIGHT | OS_TEXT_CENTER)) {
        int width = MeasurePixels(face, text, drawn);
        x = (flags & OS_TEXT_RIGHT) ? right - width : left + (right - left - width) / 2;
    }
    int y = top;
    if (flags & OS_TEXT_BOTTOM)
        y = bottom - cell;
    else if ((flags & OS_TEXT_VCENTER) && cell < bottom - top)
        y = top + (bottom - top - cell) / 2;
    int clipLeft = 0, clipTop = 0, clipRight = data->bitsWidth, clipBottom = data->bitsHeight;
    if (!(flags & OS_TEXT_WRAP)) {
        clipLeft = left > 0 ? left : 0;
        clipTop = top > 0 ? top : 0;
        clipRight = right < clipRight ? right : clipRight;
        clipBottom = bottom < clipBottom ? bottom : clipBottom;
    }
    int baseline = y + ascender;
    int startX = x;
    x = RenderGlyphs(face, text, drawn, x, baseline, OsRect{clipLeft, clipTop, clipRight, clipBottom},
                     [&](int px, int py, unsigned alpha) {
                         Blend(data->bits + ((size_t)py * (size_t)data->bitsWidth + (size_t)px) * 3, colourBgr,
                               alpha);
                     });
    if (f->underline) {
        int thickness = Scale(1, dpi) > 0 ? Scale(1, dpi) : 1;
        for (int py = baseline + 1; py < baseline + 1 + thickness; ++py) {
            if (py < clipTop || py >= clipBottom)
                continue;
            for (int px = startX; px < x; ++px)
                if (px >= clipLeft && px < clipRight)
                    Blend(data->bits + ((size_t)py * (size_t)data->bitsWidth + (size_t)px) * 3, colourBgr, 255);
        }
    }
}

bool OsTextRender(const char* face, int height, const char* text, uint8_t* bits, int width, int rows, int pitch, int x,
                  int y) {
    WindowFont font = {LoadFace(face, false), height, false, false, false};
    if (!font.face)
        return false;
    SizeFont(&font, 96);
    int baseline = y + (int)(font.face->size->metrics.ascender >> 6);
    size_t length = 0;
    while (text[length] && text[length] != '\n')
        ++length;
    RenderGlyphs(font.face, text, length, x, baseline, OsRect{0, 0, width, rows}, [&](int px, int py, unsigned alpha) {
        uint8_t* cell = bits + (ptrdiff_t)py * pitch + px;
        *cell = (uint8_t)((*cell * (255 - alpha) + 255 * alpha + 127) / 255);
    });
    DoneFace(font.face);
    return true;
}

const char* OsWindow::WrapLine(int font, int width, const char* text) {
    size_t length = 0;
    while (text[length] && text[length] != '\n')
        ++length;
    WindowSlot* data = Slot(m_slot);
    WindowFont* f = FontOf(data, font);
    size_t drawn = length;
    if (f && data->memDc)
        drawn = WrapBytes(f->face, text, length, Scale(width, data->dpi));
    while (text[drawn] == ' ')
        ++drawn;
    if (text[drawn] == '\n')
        ++drawn;
    return text + drawn;
}

int OsWindow::MeasureText(int font, const char* text) {
    WindowSlot* data = Slot(m_slot);
    WindowFont* f = FontOf(data, font);
    if (!f || !data->memDc || !text)
        return 0;
    return Unscale(MeasurePixels(f->face, text, StrLenA(text)), data->dpi);
}

int OsWindow::GetFontHeight(int font) {
    WindowFont* f = FontOf(Slot(m_slot), font);
    if (!f)
        return 0;
    return f->height < 0 ? -f->height : f->height;
}

int OsWindow::GetFontSizeClass(int font) {
    if (!OsGetAnsiCodePageKind() || !OsGetUserLanguage())
        return 0;
    int height = GetFontHeight(font);
    return height <= 11 ? 1 : height <= 17 ? 2 : 3;
}

static void PaintSlot(unsigned index) {
    WindowSlot* data = Slot(index);
    if (!data || !data->window || data->memDc)
        return;
    int clientWidth, clientHeight;
    SDL_GetWindowSize(data->window, &clientWidth, &clientHeight);
    if (clientWidth <= 0 || clientHeight <= 0)
        return;
    int width = (clientWidth + 3) & ~3, height = (clientHeight + 3) & ~3;
    if (width != data->bitsWidth || height != data->bitsHeight || !data->bits) {
        MemFree(data->bits);
        data->bits = (uint8_t*)MemAlloc((size_t)width * (size_t)height * 3, 0, __FILE__, __LINE__);
        data->bitsWidth = width;
        data->bitsHeight = height;
    }
    size_t pixels = (size_t)width * (size_t)height;
    for (size_t i = 0; i < pixels; ++i)
        MemCopy(data->bits + i * 3, OS_WINDOW_FACE_BGR, 3);
    data->memDc = true;
    data->owner->Paint(data->bits, OsSize{width, height});
    data->memDc = false;
    // The owner may have closed the window while painting.
    data = Slot(index);
    if (!data || !data->window)
        return;
    SDL_Surface* target = SDL_GetWindowSurface(data->window);
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(data->bits, width, height, 24, width * 3,
                                                            SDL_PIXELFORMAT_BGR24);
    if (target && source) {
        SDL_Rect area = {0, 0, clientWidth, clientHeight};
        SDL_BlitSurface(source, &area, target, nullptr);
        SDL_UpdateWindowSurface(data->window);
    }
    if (source)
        SDL_FreeSurface(source);
}

void OsWindow::Redraw() {
    PaintSlot(m_slot);
}

static Uint32 TimerTick(Uint32 interval, void* param) {
    OsInputPostAsync((HOsWindow)(uintptr_t)param, OS_WM_TIMER, 1, 0);
    return interval;
}

void OsWindow::SetTimer(unsigned ms) {
    WindowSlot* data = Slot(m_slot);
    if (!data || !data->window)
        return;
    if (data->timer)
        SDL_RemoveTimer(data->timer);
    data->timer = SDL_AddTimer(ms ? ms : 1, TimerTick, (void*)(uintptr_t)data->id);
}

void OsWindow::KillTimer() {
    WindowSlot* data = Slot(m_slot);
    if (data && data->timer) {
        SDL_RemoveTimer(data->timer);
        data->timer = 0;
    }
}

int OsWindow::Close() {
    WindowSlot* data = Slot(m_slot);
    if (!data || !data->window)
        return 0;
    DestroyWindowOf(data);
    return 1;
}

SDL_Window* OsWindow::GetHandle() {
    WindowSlot* data = Slot(m_slot);
    return data ? data->window : nullptr;
}

HOsWindow OsWindow::GetId() {
    WindowSlot* data = Slot(m_slot);
    return data && data->window ? data->id : 0;
}

int OsWindow::GetDpi() {
    WindowSlot* data = Slot(m_slot);
    return data ? data->dpi : 96;
}

bool OsWindowPump(bool wait) {
    bool any = false;
    for (unsigned i = 0; i < s_slots.Count(); ++i)
        any = any || (s_slots[i] && s_slots[i]->window);
    if (!any)
        return false;
    ASSERT(OsSdlIsHeld());
    SDL_Event event;
    if (!SDL_PollEvent(&event)) {
        for (unsigned i = 0; i < s_slots.Count(); ++i) {
            WindowSlot* data = s_slots[i];
            if (data && data->window)
                data->owner->Idle();
        }
        if (!wait)
            return true;
        // Timers and other threads post through SDL's queue, so a short wait misses nothing.
        if (!SDL_WaitEventTimeout(&event, 50))
            return true;
    }
    unsigned bits = OsFpuGetPrecision();
    OsInputQueueSdlEvent(&event);
    OsFpuSetPrecision(bits);
    return true;
}

HOsWindow OsWindowGetCurrent() {
    return s_current;
}

void OsWindowCenter(HOsWindow window) {
    SDL_Window* w = OsSdlIsHeld() ? SDL_GetWindowFromID((uint32_t)window) : nullptr;
    if (w)
        SDL_SetWindowPosition(w, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

void OsWindowMinimize(HOsWindow window) {
    SDL_Window* w = OsSdlIsHeld() ? SDL_GetWindowFromID((uint32_t)window) : nullptr;
    if (w && !(SDL_GetWindowFlags(w) & SDL_WINDOW_MINIMIZED))
        SDL_MinimizeWindow(w);
}

void OsWindowRestore(HOsWindow window) {
    SDL_Window* w = OsSdlIsHeld() ? SDL_GetWindowFromID((uint32_t)window) : nullptr;
    if (w)
        SDL_RestoreWindow(w);
}

void OsWindowDestroyHandle(HOsWindow window) {
    for (unsigned i = 0; i < s_slots.Count(); ++i) {
        WindowSlot* data = s_slots[i];
        if (data && data->window && data->id == window) {
            DestroyWindowOf(data);
            return;
        }
    }
    SDL_Window* w = OsSdlIsHeld() && window ? SDL_GetWindowFromID((uint32_t)window) : nullptr;
    if (w)
        SDL_DestroyWindow(w);
}

void OsWindowBlendRect(uint8_t* bits, const OsSize& size, int x0, int y0, int x1, int y1, uint32_t argb) {
    unsigned alpha = argb >> 24;
    const uint8_t bgr[3] = {(uint8_t)argb, (uint8_t)(argb >> 8), (uint8_t)(argb >> 16)};
    x0 = x0 < 0 ? 0 : x0;
    y0 = y0 < 0 ? 0 : y0;
    x1 = x1 > size.width ? size.width : x1;
    y1 = y1 > size.height ? size.height : y1;
    for (int y = y0; y < y1; ++y) {
        uint8_t* p = bits + ((size_t)y * size.width + x0) * 3;
        for (int x = x0; x < x1; ++x, p += 3)
            for (int c = 0; c < 3; ++c)
                p[c] = (uint8_t)((p[c] * (255 - alpha) + bgr[c] * alpha + 128) / 255);
    }
}
