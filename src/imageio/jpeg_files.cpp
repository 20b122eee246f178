#include "imageio/picture_files.h"
#include "imageio/picture_format_support.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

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

// What the reader has come to, for the warnings that mean different things on the way.
enum class JpegPhase { Header, Pixels, Finishing };

struct JpegErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  // Set when the reader stops for a reason of its own, with `message` in the user's words.
  bool refusedInWords = false;
  JpegPhase phase = JpegPhase::Header;
  bool arithmetic = false;
  // The file's data has run out and libjpeg goes on with an end marker of its own.
  bool endReached = false;
  // The 8 x 8 blocks the scans so far have gone over, and how many they may.
  int countedScan = 0;
  std::int64_t scanBlocks = 0;
  std::int64_t scanBlockBudget = 0;
};

[[noreturn]] void JpegErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

[[noreturn]] void JpegRefuse(j_common_ptr cinfo, const char* text) {
  auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
  std::snprintf(err->message, sizeof err->message, "%s", text);
  err->refusedInWords = true;
  std::longjmp(err->jump, 1);
}

// A file whose data ends is decoded by libjpeg as if an end marker followed. That loses
// nothing where only the end marker itself is missing (cameras and copies leave such files);
// where the decoder needs more of the data it warns again and fills in grey, and such a
// picture is damaged. Arithmetic coding gives no such second warning, so there the end of the
// data is trusted only once every row is out. Other warnings are ignored.
void JpegEmitMessage(j_common_ptr cinfo, int level) {
  if (level >= 0) return;
  auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
  const int code = cinfo->err->msg_code;
  if (code == JWRN_JPEG_EOF) {
    if (err->phase == JpegPhase::Header) JpegRefuse(cinfo, "is cut short: it ends inside its header.");
    if (err->phase == JpegPhase::Pixels && err->arithmetic)
      JpegRefuse(cinfo, "is cut short: its data ends before the picture's last row.");
    err->endReached = true;
  } else if (code == JWRN_HIT_MARKER && err->endReached) {
    JpegRefuse(cinfo, "is cut short: its data ends before the picture's last row.");
  }
}

void JpegInitErrors(JpegErrorManager& err) {
  jpeg_std_error(&err.pub);
  err.pub.error_exit = JpegErrorExit;
  err.pub.emit_message = JpegEmitMessage;
  err.message[0] = '\0';
}

// A progressive file may hold any number of scans, each a pass over the picture or over one
// of its colour components; a file of a few bytes a scan could keep the decoder busy for
// minutes. Real files go over their blocks five to ten times in all (a grey picture in a
// dozen scans most); what passes twenty times over the picture is refused at the scan that
// goes beyond.
constexpr int kMaxJpegPasses = 20;

std::int64_t BlocksOf(const jpeg_component_info& c) {
  return static_cast<std::int64_t>(c.width_in_blocks) * c.height_in_blocks;
}

void JpegProgress(j_common_ptr cinfo) {
  if (!cinfo->is_decompressor) return;
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
  if (d->input_scan_number == err->countedScan || d->comps_in_scan <= 0) return;
  err->countedScan = d->input_scan_number;
  for (int i = 0; i < d->comps_in_scan && i < MAX_COMPS_IN_SCAN; ++i)
    if (d->cur_comp_info[i]) err->scanBlocks += BlocksOf(*d->cur_comp_info[i]);
  if (err->scanBlocks <= err->scanBlockBudget) return;
  char text[JMSG_LENGTH_MAX];
  std::snprintf(text, sizeof text,
                "is damaged: it goes over its picture far more often than any JPEG needs (refused at scan %d).",
                d->input_scan_number);
  JpegRefuse(cinfo, text);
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
  // The segments that may hold the camera's orientation.
  jpeg_save_markers(&r->cinfo, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(&r->cinfo, TRUE);
  const J_COLOR_SPACE space = r->cinfo.jpeg_color_space;
  r->cinfo.out_color_space = (space == JCS_CMYK || space == JCS_YCCK) ? JCS_CMYK : JCS_EXT_BGR;
  r->err.arithmetic = r->cinfo.arith_code;
  std::int64_t blocks = 0;
  for (int c = 0; c < r->cinfo.num_components; ++c) blocks += BlocksOf(r->cinfo.comp_info[c]);
  r->err.scanBlockBudget = blocks * kMaxJpegPasses;
  // A progressive file keeps all its coefficients until the last scan: as much memory as one
  // picture may take, twice over (they take two bytes a sample). Beyond that libjpeg stops.
  r->cinfo.mem->max_memory_to_use =
      static_cast<long>(std::min<std::int64_t>(PictureMemoryLimit() * 2, std::numeric_limits<long>::max()));
  return true;
}

// cmykRow holds one row of four-channel output when the file is CMYK.
bool JpegReadPixels(JpegReader* r, Bitmap* bmp, std::uint8_t* cmykRow) {
  if (setjmp(r->err.jump)) return false;
  r->err.phase = JpegPhase::Pixels;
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
  r->err.phase = JpegPhase::Finishing;
  jpeg_finish_decompress(&r->cinfo);
  return true;
}

[[noreturn]] void ThrowJpegError(const JpegReader& r) {
  if (r.err.refusedInWords) throw PictureError("The JPEG file", r.err.message);
  switch (r.err.pub.msg_code) {
    case JERR_BAD_PRECISION:
      throw PictureError("The file", "is a JPEG file with " + std::to_string(r.cinfo.data_precision) +
                                         " bits per sample, which Limnara cannot read.");
    case JERR_SOF_UNSUPPORTED:
      throw PictureError("The file", "is a lossless or hierarchical JPEG file, which Limnara cannot read.");
    case JERR_NO_BACKING_STORE:
    case JERR_OUT_OF_MEMORY:
      throw PictureError("The JPEG picture", "needs more memory than this computer can give one picture.");
    default: throw PictureError("The JPEG file", std::string("is damaged and cannot be read (") + r.err.message + ").");
  }
}

// The orientation a camera gives in its EXIF block (1 to 8), 1 where there is none or the
// block cannot be trusted: a damaged block is no reason to refuse the picture.
int ExifOrientation(const jpeg_decompress_struct& cinfo) {
  for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next) {
    if (m->marker != JPEG_APP0 + 1 || m->data_length < 6 || std::memcmp(m->data, "Exif\0\0", 6) != 0) continue;
    const std::uint8_t* tiff = m->data + 6;
    const std::size_t length = m->data_length - 6;
    if (length < 8) return 1;
    const bool little = tiff[0] == 'I' && tiff[1] == 'I';
    if (!little && !(tiff[0] == 'M' && tiff[1] == 'M')) return 1;
    auto u16 = [&](std::size_t at) {
      return little ? static_cast<unsigned>(tiff[at] | (tiff[at + 1] << 8))
                    : static_cast<unsigned>((tiff[at] << 8) | tiff[at + 1]);
    };
    auto u32 = [&](std::size_t at) {
      return little ? Le32(tiff + at)
                    : (std::uint32_t{tiff[at]} << 24) | (std::uint32_t{tiff[at + 1]} << 16) |
                          (std::uint32_t{tiff[at + 2]} << 8) | tiff[at + 3];
    };
    if (u16(2) != 42) return 1;
    const std::size_t ifd = u32(4);
    if (ifd > length || length - ifd < 2) return 1;
    const std::size_t entries = u16(ifd);
    if (12 * entries > length - ifd - 2) return 1;
    for (std::size_t i = 0; i < entries; ++i) {
      const std::size_t at = ifd + 2 + 12 * i;
      if (u16(at) != 0x0112) continue;
      const unsigned value = u16(at + 8);
      return u16(at + 2) == 3 && u32(at + 4) >= 1 && value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
    }
    return 1;
  }
  return 1;
}

// The stored picture turned or mirrored so that it stands as the camera saw it.
Bitmap Upright(Bitmap stored, int orientation) {
  if (orientation <= 1) return stored;
  const int w = stored.Width(), h = stored.Height();
  auto swapPixels = [](std::uint8_t* a, std::uint8_t* b) { std::swap_ranges(a, a + 3, b); };
  if (orientation == 2 || orientation == 3) {
    for (int y = 0; y < h; ++y) {
      std::uint8_t* row = stored.ScanLine(y);
      for (int x = 0; x < w / 2; ++x) swapPixels(row + 3 * x, row + 3 * (w - 1 - x));
    }
  }
  if (orientation == 3 || orientation == 4) {
    for (int y = 0; y < h / 2; ++y)
      std::swap_ranges(stored.ScanLine(y), stored.ScanLine(y) + 3 * w, stored.ScanLine(h - 1 - y));
  }
  if (orientation <= 4) return stored;
  // The picture's rows become its columns: shown (x, y) is stored (sx, sy).
  Bitmap shown = Bitmap::ForOverwrite(h, w);
  for (int y = 0; y < w; ++y) {
    std::uint8_t* d = shown.ScanLine(y);
    for (int x = 0; x < h; ++x, d += 3) {
      int sx = y, sy = x;                    // 5: mirrored along the diagonal
      if (orientation == 6) sy = h - 1 - x;  // turned a quarter clockwise
      if (orientation == 7) {
        sx = w - 1 - y;
        sy = h - 1 - x;
      }
      if (orientation == 8) sx = w - 1 - y;  // turned a quarter counter-clockwise
      std::memcpy(d, stored.ScanLine(sy) + 3 * sx, 3);
    }
  }
  return shown;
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
  if (size == 0) throw PictureError("The JPEG file", "is empty.");
  JpegReader reader;
  if (!JpegReadHeader(&reader, data, size)) ThrowJpegError(reader);
  const int orientation = ExifOrientation(reader.cinfo);
  const std::int64_t storedW = reader.cinfo.image_width, storedH = reader.cinfo.image_height;
  // The picture as it will stand is the one that must fit.
  if (orientation >= 5)
    CheckPictureSize(storedH, storedW, "JPEG");
  else
    CheckPictureSize(storedW, storedH, "JPEG");
  CheckPixelsFitFile(storedW * storedH, size, kJpegPixelsPerByte, "JPEG");
  CheckPictureFitsMemory(storedW, storedH, "JPEG");
  // The decoder writes every pixel, and a picture it fails on is dropped.
  Bitmap bmp = Bitmap::ForOverwrite(static_cast<int>(storedW), static_cast<int>(storedH));
  std::vector<std::uint8_t> cmykRow;
  if (reader.cinfo.out_color_space == JCS_CMYK) cmykRow.resize(static_cast<std::size_t>(bmp.Width()) * 4);
  if (!JpegReadPixels(&reader, &bmp, cmykRow.data())) ThrowJpegError(reader);
  return Upright(std::move(bmp), orientation);
}

std::vector<std::uint8_t> EncodeJpeg(const Bitmap& bmp, int quality) {
  return EncodeJpegRows(bmp, quality, 0, bmp.Height());
}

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
