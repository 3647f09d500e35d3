// A 1,280 x 800 screenshot (the frame read back from a device whose driver answers with a
// picture of gradients and noise, written as a numbered JPEG into a pictures folder of the
// run's own, the chat line built and the quality settings restored) against libjpeg-turbo
// encoding the same pixels straight into memory at the same quality.

#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Time.h"
#include "Client/Ui/UiScreen.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrCache.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Gr/GrDdi.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Gr/Img/ImgFmt.h"
#include "Engine/Gr/Img/ImgJpeg.h"

#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>

#include <jpeglib.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr uint32_t WIDTH = 1280;
constexpr uint32_t HEIGHT = 800;

std::vector<uint32_t> s_pixels;

const std::vector<uint32_t>& Pixels() {
    if (s_pixels.empty()) {
        std::mt19937 random(7);
        s_pixels.resize((size_t)WIDTH * HEIGHT);
        for (uint32_t y = 0; y < HEIGHT; ++y)
            for (uint32_t x = 0; x < WIDTH; ++x) {
                uint32_t noise = random() & 0x0F;
                uint32_t r = (x * 255 / WIDTH) ^ noise, g = (y * 255 / HEIGHT), b = ((x + y) & 0xFF) ^ (noise << 2);
                s_pixels[(size_t)y * WIDTH + x] = 0xFF000000u | (r << 16) | (g << 8) | (b & 0xFF);
            }
    }
    return s_pixels;
}

// The driver: every read-back answers with the picture; everything else is accepted.
uint32_t BenchPictureEntry(uint32_t, uint32_t bytes, const void* buffer) {
    const uint8_t* at = (const uint8_t*)buffer;
    const uint8_t* end = at + bytes;
    while (at + sizeof(DdiCmd) <= end) {
        const DdiCmd* cmd = (const DdiCmd*)at;
        if (cmd->size < sizeof(DdiCmd))
            break;
        if (cmd->type == DDI_CMD_READ_PIXELS) {
            const DdiCmdReadPixels* read = (const DdiCmdReadPixels*)cmd;
            const uint32_t size[2] = {read->width, read->height};
            const uint32_t source[2] = {WIDTH, HEIGHT};
            read->callback(read->pixels, read->format, size, Pixels().data(), GR_FORMAT_ARGB_8888, source, WIDTH * 4);
        }
        at += cmd->size;
    }
    return DDI_RESULT_OK;
}

class CBenchShot {
public:
    CBenchShot() : m_context(PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE)) {
        PropContextSet(m_context);
        IoInit();
        TimeSetClockMode(TIME_CLOCK_MODE_CONTEXTS);
        TimeSetRealTime(133000000000000000ull, 0);
        IGrTransformResetStacks();
        m_previous = IGrDeviceSetDriverEntry(GR_INTERFACE_DX9, BenchPictureEntry);
        m_device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
        IGrDeviceSetMode(IGrDeviceGet(m_device)->m_id, GR_MODE_WINDOWED, false);
        GrDeviceSetModeMetric(m_device, GR_MODE_WINDOWED, GR_METRIC_WIDTH, WIDTH);
        GrDeviceSetModeMetric(m_device, GR_MODE_WINDOWED, GR_METRIC_HEIGHT, HEIGHT);
        IFrameCacheSetDevice(m_device);
        IFrameSetScreenSize(WIDTH, HEIGHT);
        IFrameCreateRoot();
        m_folder = std::filesystem::temp_directory_path() / ("MgBenchShot." + std::to_string(getpid()));
        setenv("XDG_PICTURES_DIR", m_folder.c_str(), 1);
    }
    ~CBenchShot() {
        unsetenv("XDG_PICTURES_DIR");
        std::filesystem::remove_all(m_folder);
        IFrameDestroyRoot();
        IFrameReleaseIds();
        IFrameCacheSetDevice(nullptr);
        HandleClose(m_device);
        IGrDeviceSetDriverEntry(GR_INTERFACE_DX9, m_previous);
        IGrDeviceForgetChoice();
        IGrTransformResetStacks();
        TimeSetClockMode(TIME_CLOCK_MODE_SYSTEM);
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }
    void Clear() { std::filesystem::remove_all(m_folder / "Screens"); }
    size_t Bytes() const { return std::filesystem::file_size(m_folder / "Screens" / "tn001.jpg"); }

private:
    PropContext* m_context;
    HGrDevice m_device = nullptr;
    DdiEntry m_previous = nullptr;
    std::filesystem::path m_folder;
};

void BenchScreenshotTake(benchmark::State& state) {
    CBenchShot bench;
    size_t bytes = 0;
    for (auto _ : state) {
        UiScreenshotBegin(true);
        UiScreenshotTake();
        state.PauseTiming();
        bytes = bench.Bytes();
        bench.Clear();
        state.ResumeTiming();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * WIDTH * HEIGHT * 4);
    state.counters["file bytes"] = (double)bytes;
}

// libjpeg-turbo alone: the same pixels, its BGRX input, quality 95, into memory.
void BenchScreenshotLibjpeg(benchmark::State& state) {
    const std::vector<uint32_t>& pixels = Pixels();
    unsigned long bytes = 0;
    for (auto _ : state) {
        jpeg_compress_struct info;
        jpeg_error_mgr error;
        info.err = jpeg_std_error(&error);
        jpeg_create_compress(&info);
        unsigned char* out = nullptr;
        unsigned long size = 0;
        jpeg_mem_dest(&info, &out, &size);
        info.image_width = WIDTH;
        info.image_height = HEIGHT;
        info.input_components = 4;
        info.in_color_space = JCS_EXT_BGRX;
        jpeg_set_defaults(&info);
        jpeg_set_quality(&info, IMG_JPEG_QUALITY, TRUE);
        jpeg_start_compress(&info, TRUE);
        while (info.next_scanline < HEIGHT) {
            JSAMPROW row = (JSAMPROW)(pixels.data() + (size_t)info.next_scanline * WIDTH);
            jpeg_write_scanlines(&info, &row, 1);
        }
        jpeg_finish_compress(&info);
        jpeg_destroy_compress(&info);
        bytes = size;
        free(out);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * WIDTH * HEIGHT * 4);
    state.counters["file bytes"] = (double)bytes;
}

}  // namespace

BENCHMARK(BenchScreenshotTake)->Unit(benchmark::kMillisecond);
BENCHMARK(BenchScreenshotLibjpeg)->Unit(benchmark::kMillisecond);

static const bool s_screenshotRatio = (BenchAddRatio("BenchScreenshotTake", "BenchScreenshotLibjpeg"), true);
