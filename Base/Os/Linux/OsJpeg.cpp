#include "Base/Os/Linux/OsJpeg.h"

#include <setjmp.h>
#include <stdio.h>

#include <jpeglib.h>

constexpr size_t OS_JPEG_BUFFER_BYTES = 16384;

// The library's default error handler exits the process; this one jumps back to the encode.
struct OsJpegError {
    jpeg_error_mgr manager;
    jmp_buf jump;
};

struct OsJpegDest {
    jpeg_destination_mgr manager;
    OsJpegWriteFn write;
    void* context;
    JOCTET buffer[OS_JPEG_BUFFER_BYTES];
};

static void OsJpegErrorExit(j_common_ptr info) {
    longjmp(((OsJpegError*)info->err)->jump, 1);
}

static void OsJpegOutputMessage(j_common_ptr) {}

static void OsJpegInitDest(j_compress_ptr info) {
    OsJpegDest* dest = (OsJpegDest*)info->dest;
    dest->manager.next_output_byte = dest->buffer;
    dest->manager.free_in_buffer = OS_JPEG_BUFFER_BYTES;
}

static boolean OsJpegEmptyBuffer(j_compress_ptr info) {
    OsJpegDest* dest = (OsJpegDest*)info->dest;
    // The library asks only when the whole buffer is full.
    dest->write(dest->context, dest->buffer, OS_JPEG_BUFFER_BYTES);
    dest->manager.next_output_byte = dest->buffer;
    dest->manager.free_in_buffer = OS_JPEG_BUFFER_BYTES;
    return TRUE;
}

static void OsJpegTermDest(j_compress_ptr info) {
    OsJpegDest* dest = (OsJpegDest*)info->dest;
    size_t used = OS_JPEG_BUFFER_BYTES - dest->manager.free_in_buffer;
    if (used)
        dest->write(dest->context, dest->buffer, used);
}

bool OsJpegEncodeBgrx(const void* bits, uint32_t width, uint32_t height, unsigned quality, OsJpegWriteFn write,
                      void* context) {
    if (!width || !height)
        return false;
    jpeg_compress_struct info;
    OsJpegError error;
    OsJpegDest dest;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = OsJpegErrorExit;
    error.manager.output_message = OsJpegOutputMessage;
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    dest.manager.init_destination = OsJpegInitDest;
    dest.manager.empty_output_buffer = OsJpegEmptyBuffer;
    dest.manager.term_destination = OsJpegTermDest;
    dest.write = write;
    dest.context = context;
    info.dest = &dest.manager;

    info.image_width = width;
    info.image_height = height;
    info.input_components = 4;
    info.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, (int)quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    size_t stride = (size_t)width * 4;
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = (JSAMPROW)((const uint8_t*)bits + info.next_scanline * stride);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}
