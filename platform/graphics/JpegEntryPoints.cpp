// The JPEG library's functions that the platform calls, each loading the library on first use.
//
// Only a JPEG's decoding or encoding needs the library (a report's screenshot, a photo), and a launch does
// neither before its first frame. The definitions below are hidden, like the media libraries' entry
// points (platform/media/LibavEntryPoints.cpp): they bind the platform's own calls only, and a program that
// links the library itself keeps calling it directly (the platform then finds the copy already loaded).
// The library's exact name comes from the build's configuration.

// The header needs FILE and size_t declared first, with their usual visibility.
#include <cstddef>
#include <cstdio>

#include "platform/foundation/DelayedLibrary.h"

#pragma GCC visibility push(hidden)
#include <jpeglib.h>

namespace {

platform::DelayedLibrary& jpegLibrary() {
    static platform::DelayedLibrary library(LUMARO_JPEG_SONAME);
    return library;
}

}  // namespace

// One entry a function, as in a table.
// clang-format off
LUMARO_DELAYED_FUNCTION(jpegLibrary(), jpeg_error_mgr*, jpeg_std_error, (jpeg_error_mgr* err), (err))

LUMARO_DELAYED_FUNCTION(jpegLibrary(), void, jpeg_CreateDecompress,
                        (j_decompress_ptr cinfo, int version, size_t structsize), (cinfo, version, structsize))
LUMARO_DELAYED_FUNCTION(jpegLibrary(), void, jpeg_destroy_decompress, (j_decompress_ptr cinfo), (cinfo))
LUMARO_DELAYED_FUNCTION(jpegLibrary(), void, jpeg_mem_src,
                        (j_decompress_ptr cinfo, const unsigned char* inbuffer, unsigned long insize),
                        (cinfo, inbuffer, insize))
LUMARO_DELAYED_FUNCTION(jpegLibrary(), int, jpeg_read_header, (j_decompress_ptr cinfo, boolean require_image),
                        (cinfo, require_image))
LUMARO_DELAYED_FUNCTION(jpegLibrary(), boolean, jpeg_start_decompress, (j_decompress_ptr cinfo), (cinfo))
LUMARO_DELAYED_FUNCTION(jpegLibrary(), JDIMENSION, jpeg_read_scanlines,
                        (j_decompress_ptr cinfo, JSAMPARRAY scanlines, JDIMENSION max_lines),
                        (cinfo, scanlines, max_lines))
LUMARO_DELAYED_FUNCTION(jpegLibrary(), boolean, jpeg_finish_decompress, (j_decompress_ptr cinfo), (cinfo))

LUMARO_DELAYED_FUNCTION(jpegLibrary(), void, jpeg_CreateCompress,
                        (j_compress_ptr cinfo, int version, size_t structsize), (cinfo, version, structsize))
LUMARO_DELAYED_FUNCTION(jpegLibrary(), void, jpeg_destroy_compress, (j_compress_ptr cinfo), (cinfo))
LUMARO_DELAYED_FUNCTION(jpegLibrary(), void, jpeg_mem_dest,
                        (j_compress_ptr cinfo, unsigned char** outbuffer, unsigned long* outsize),
                        (cinfo, outbuffer, outsize))
LUMARO_DELAYED_FUNCTION(jpegLibrary(), void, jpeg_set_defaults, (j_compress_ptr cinfo), (cinfo))
LUMARO_DELAYED_FUNCTION(jpegLibrary(), void, jpeg_set_quality,
                        (j_compress_ptr cinfo, int quality, boolean force_baseline), (cinfo, quality, force_baseline))
LUMARO_DELAYED_FUNCTION(jpegLibrary(), void, jpeg_start_compress, (j_compress_ptr cinfo, boolean write_all_tables),
                        (cinfo, write_all_tables))
LUMARO_DELAYED_FUNCTION(jpegLibrary(), JDIMENSION, jpeg_write_scanlines,
                        (j_compress_ptr cinfo, JSAMPARRAY scanlines, JDIMENSION num_lines),
                        (cinfo, scanlines, num_lines))
LUMARO_DELAYED_FUNCTION(jpegLibrary(), void, jpeg_finish_compress, (j_compress_ptr cinfo), (cinfo))
// clang-format on

#pragma GCC visibility pop
