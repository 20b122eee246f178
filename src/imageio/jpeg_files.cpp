#include "imageio/picture_files.h"
#include "imageio/picture_format_support.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

namespace limnara {

using namespace picture_formats;

namespace {

// A JPEG coded with Huffman tables spends at least one bit on every 8 x 8 block of every
// component in the scan that carries the block's DC value, so no such file, however uniform
// the photograph, gives more than 512 pixels for each byte; twice that is allowed. Only
// arithmetic-coded pictures of one flat colour go beyond it, and those are no photographs.
constexpr double kJpegPixelsPerByte = 1024;

// JPEG. libjpeg reports errors through a callback that must not return; it longjmps back into
// the small functions below, which hold nothing that needs a destructor. The C++ objects (the
// bitmap, buffers) live in their callers.

struct JpegErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void JpegErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

void JpegEmitMessage(j_common_ptr cinfo, int level) {
  // A file that ends early is decoded by libjpeg with a grey remainder and a warning; such a
  // picture is damaged, so it fails like any other error. Other warnings are ignored.
  if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) JpegErrorExit(cinfo);
}

void JpegInitErrors(JpegErrorManager& err) {
  jpeg_std_error(&err.pub);
  err.pub.error_exit = JpegErrorExit;
  err.pub.emit_message = JpegEmitMessage;
  err.message[0] = '\0';
}

// A progressive file may hold any number of scans, each one a pass over the whole picture;
// real files have a dozen or so, a hostile one could keep the decoder busy for hours.
constexpr int kMaxJpegScans = 1000;

void JpegProgress(j_common_ptr cinfo) {
  if (!cinfo->is_decompressor) return;
  if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number <= kMaxJpegScans) return;
  auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
  std::snprintf(err->message, sizeof err->message, "the file holds more than %d scans", kMaxJpegScans);
  std::longjmp(err->jump, 1);
}

struct JpegReader {
  jpeg_decompress_struct cinfo{};
  JpegErrorManager err{};
  jpeg_progress_mgr progress{};
  bool created = false;
  JpegReader() {
    JpegInitErrors(err);
    cinfo.err = &err.pub;
    progress.progress_monitor = JpegProgress;
  }
  ~JpegReader() {
    if (created) jpeg_destroy_decompress(&cinfo);
  }
};

bool JpegReadHeader(JpegReader* r, const std::uint8_t* data, std::size_t size) {
  if (setjmp(r->err.jump)) return false;
  r->created = true;
  jpeg_create_decompress(&r->cinfo);
  r->cinfo.progress = &r->progress;
  jpeg_mem_src(&r->cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&r->cinfo, TRUE);
  const J_COLOR_SPACE space = r->cinfo.jpeg_color_space;
  r->cinfo.out_color_space = (space == JCS_CMYK || space == JCS_YCCK) ? JCS_CMYK : JCS_EXT_BGR;
  return true;
}

// cmykRow holds one row of four-channel output when the file is CMYK.
bool JpegReadPixels(JpegReader* r, Bitmap* bmp, std::uint8_t* cmykRow) {
  if (setjmp(r->err.jump)) return false;
  jpeg_start_decompress(&r->cinfo);
  const bool cmyk = r->cinfo.out_color_space == JCS_CMYK;
  // Files written by some programs store CMYK inverted; they mark themselves with an Adobe
  // segment.
  const bool inverted = r->cinfo.saw_Adobe_marker;
  while (r->cinfo.output_scanline < r->cinfo.output_height) {
    const int y = static_cast<int>(r->cinfo.output_scanline);
    std::uint8_t* row = cmyk ? cmykRow : bmp->ScanLine(y);
    JSAMPROW rows[1] = {row};
    if (jpeg_read_scanlines(&r->cinfo, rows, 1) != 1) {
      std::snprintf(r->err.message, sizeof r->err.message, "the decoder returned no rows");
      return false;
    }
    if (cmyk) {
      std::uint8_t* d = bmp->ScanLine(y);
      for (int x = 0; x < bmp->Width(); ++x) {
        int c = cmykRow[4 * x], m = cmykRow[4 * x + 1], ye = cmykRow[4 * x + 2], k = cmykRow[4 * x + 3];
        if (!inverted) {
          c = 255 - c;
          m = 255 - m;
          ye = 255 - ye;
          k = 255 - k;
        }
        d[3 * x] = static_cast<std::uint8_t>((ye * k + 127) / 255);
        d[3 * x + 1] = static_cast<std::uint8_t>((m * k + 127) / 255);
        d[3 * x + 2] = static_cast<std::uint8_t>((c * k + 127) / 255);
      }
    }
  }
  jpeg_finish_decompress(&r->cinfo);
  return true;
}

[[noreturn]] void ThrowJpegError(const JpegReader& r) {
  throw PictureError(std::string("The JPEG file cannot be read: ") + r.err.message);
}

struct JpegWriter {
  jpeg_compress_struct cinfo{};
  JpegErrorManager err{};
  bool created = false;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  JpegWriter() {
    JpegInitErrors(err);
    cinfo.err = &err.pub;
  }
  ~JpegWriter() {
    if (created) jpeg_destroy_compress(&cinfo);
    std::free(buffer);
  }
};

// Rows first to last - 1 of the picture, as a picture of their own.
bool JpegCompress(JpegWriter* w, const Bitmap* bmp, int quality, int first, int last) {
  if (setjmp(w->err.jump)) return false;
  w->created = true;
  jpeg_create_compress(&w->cinfo);
  jpeg_mem_dest(&w->cinfo, &w->buffer, &w->size);
  w->cinfo.image_width = static_cast<JDIMENSION>(bmp->Width());
  w->cinfo.image_height = static_cast<JDIMENSION>(last - first);
  const bool has4 = bmp->Format() == PixelFormat::pf32bit;
  w->cinfo.input_components = has4 ? 4 : 3;
  w->cinfo.in_color_space = has4 ? JCS_EXT_BGRX : JCS_EXT_BGR;
  jpeg_set_defaults(&w->cinfo);
  jpeg_set_quality(&w->cinfo, quality, TRUE);
  jpeg_start_compress(&w->cinfo, TRUE);
  while (w->cinfo.next_scanline < w->cinfo.image_height) {
    JSAMPROW rows[1] = {const_cast<JSAMPROW>(bmp->ScanLine(first + static_cast<int>(w->cinfo.next_scanline)))};
    jpeg_write_scanlines(&w->cinfo, rows, 1);
  }
  jpeg_finish_compress(&w->cinfo);
  return true;
}

}  // namespace

Bitmap DecodeJpeg(const std::uint8_t* data, std::size_t size) {
  if (size == 0) throw PictureError("The JPEG file is empty.");
  JpegReader reader;
  if (!JpegReadHeader(&reader, data, size)) ThrowJpegError(reader);
  CheckPictureSize(reader.cinfo.image_width, reader.cinfo.image_height, "JPEG");
  CheckPixelsFitFile(static_cast<std::int64_t>(reader.cinfo.image_width) * reader.cinfo.image_height, size,
                     kJpegPixelsPerByte, "JPEG");
  // The decoder writes every pixel, and a picture it fails on is dropped.
  Bitmap bmp = Bitmap::ForOverwrite(static_cast<int>(reader.cinfo.image_width),
                                    static_cast<int>(reader.cinfo.image_height));
  std::vector<std::uint8_t> cmykRow;
  if (reader.cinfo.out_color_space == JCS_CMYK) cmykRow.resize(static_cast<std::size_t>(bmp.Width()) * 4);
  if (!JpegReadPixels(&reader, &bmp, cmykRow.data())) ThrowJpegError(reader);
  return bmp;
}

std::vector<std::uint8_t> EncodeJpeg(const Bitmap& bmp, int quality) { return EncodeJpegRows(bmp, quality, 0, bmp.Height()); }

std::vector<std::uint8_t> EncodeJpegRows(const Bitmap& bmp, int quality, int first, int last) {
  CheckWritable(bmp, "JPEG");
  if (first < 0 || last > bmp.Height() || first >= last)
    throw PictureError("The JPEG picture cannot be written: no rows to write.");
  JpegWriter writer;
  if (!JpegCompress(&writer, &bmp, std::clamp(quality, 1, 100), first, last))
    throw PictureError(std::string("The JPEG picture cannot be written: ") + writer.err.message);
  return std::vector<std::uint8_t>(writer.buffer, writer.buffer + writer.size);
}

}  // namespace limnara
