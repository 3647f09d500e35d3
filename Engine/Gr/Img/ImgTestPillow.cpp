#include "Engine/Gr/Img/ImgTestPillow.h"

#include "Tests/Support/TestSupport.h"

#include <stdlib.h>

static const char s_decode[] =
    "import sys, struct\n"
    "from PIL import Image\n"
    "im = Image.open(sys.argv[1]).convert('RGBA')\n"
    "open(sys.argv[2], 'wb').write(struct.pack('<II', im.width, im.height) + im.tobytes())\n";

static const char s_save[] =
    "import sys, struct\n"
    "from PIL import Image\n"
    "data = open(sys.argv[1], 'rb').read()\n"
    "w, h = struct.unpack('<II', data[:8])\n"
    "Image.frombytes('RGBA', (w, h), data[8:]).convert(sys.argv[3]).save(sys.argv[2])\n";

static bool RunPython(const char* script, const std::vector<std::string>& args) {
    // The system's Python, where the python3-pil package installs Pillow.
    std::string command = "/usr/bin/python3 -c \"$MG_PILLOW_SCRIPT\"";
    for (const std::string& a : args)
        command += " '" + a + "'";
    setenv("MG_PILLOW_SCRIPT", script, 1);
    return system(command.c_str()) == 0;
}

static std::string ToRgba(const std::vector<uint32_t>& argb, uint32_t width, uint32_t height) {
    std::string bytes(8, '\0');
    for (unsigned i = 0; i < 4; ++i) {
        bytes[i] = (char)(width >> (8 * i));
        bytes[4 + i] = (char)(height >> (8 * i));
    }
    for (uint32_t p : argb) {
        bytes += (char)(p >> 16);
        bytes += (char)(p >> 8);
        bytes += (char)p;
        bytes += (char)(p >> 24);
    }
    return bytes;
}

bool TestPillowDecode(const std::filesystem::path& file, std::vector<uint32_t>* argb, uint32_t* width,
                      uint32_t* height) {
    std::filesystem::path out = file;
    out += ".rgba";
    if (!RunPython(s_decode, {file.string(), out.string()}))
        return false;
    std::string bytes = TestReadFile(out.string());
    std::filesystem::remove(out);
    if (bytes.size() < 8)
        return false;
    const uint8_t* b = (const uint8_t*)bytes.data();
    *width = b[0] | b[1] << 8 | b[2] << 16 | (uint32_t)b[3] << 24;
    *height = b[4] | b[5] << 8 | b[6] << 16 | (uint32_t)b[7] << 24;
    if (bytes.size() != 8 + (size_t)*width * *height * 4)
        return false;
    argb->resize((size_t)*width * *height);
    for (size_t i = 0; i < argb->size(); ++i) {
        const uint8_t* p = b + 8 + 4 * i;
        (*argb)[i] = (uint32_t)p[3] << 24 | p[0] << 16 | p[1] << 8 | p[2];
    }
    return true;
}

bool TestPillowSave(const std::filesystem::path& file, const std::vector<uint32_t>& argb, uint32_t width,
                    uint32_t height, const char* mode) {
    std::filesystem::path in = file;
    in += ".rgba";
    TestWriteFile(in, ToRgba(argb, width, height));
    bool done = RunPython(s_save, {in.string(), file.string(), mode});
    std::filesystem::remove(in);
    return done;
}
