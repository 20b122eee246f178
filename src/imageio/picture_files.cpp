#include "imageio/picture_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>
#include <system_error>

#include <gif_lib.h>
#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

namespace limnara {

namespace {

std::string Quoted(const std::filesystem::path& file) { return "\"" + file.string() + "\""; }

std::string SizeText(std::int64_t width, std::int64_t height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

// Every reader calls this before it allocates anything the size of the picture.
void CheckPictureSize(std::int64_t width, std::int64_t height, const char* kind) {
  if (width <= 0 || height <= 0)
    throw PictureError(std::string("The ") + kind + " file has no pixels (" + SizeText(width, height) +
                       ").");
  if (width > kMaxPictureSide || height > kMaxPictureRows ||
      !Bitmap::SizeAllowed(static_cast<int>(width), static_cast<int>(height)))
    throw PictureError(std::string("The ") + kind + " picture is too large (" + SizeText(width, height) +
                       " pixels; at most " + std::to_string(kMaxPictureSide) + " pixels wide and " +
                       std::to_string(kMaxPictureRows) + " high).");
}

// Any file may hold a picture of up to a megapixel, however small the file: headers alone
// take a few hundred bytes, and a picture of this size costs a few megabytes at most.
constexpr std::int64_t kPixelsAnyFileMayHold = std::int64_t{1} << 20;

// Called once the header is read and before the picture is allocated: a picture that the
// bytes of its file cannot fill (a header that lies, a file cut short, a decompression bomb)
// is refused here, so that a small file never costs more than a small allocation.
// `maxPixelsPerByte` is what the format's coding can at most deliver for one byte of file.
void CheckPixelsFitFile(std::int64_t pixels, std::size_t fileBytes, double maxPixelsPerByte, const char* kind) {
  const double limit = std::max(static_cast<double>(kPixelsAnyFileMayHold),
                                static_cast<double>(fileBytes) * maxPixelsPerByte);
  if (static_cast<double>(pixels) <= limit) return;
  throw PictureError(std::string("The ") + kind + " file cannot be read: its " + std::to_string(fileBytes) +
                     " bytes are too few for the " + std::to_string(pixels) + " pixels its header claims.");
}

// A JPEG coded with Huffman tables spends at least one bit on every 8 x 8 block of every
// component in the scan that carries the block's DC value, so no such file, however uniform
// the photograph, gives more than 512 pixels for each byte; twice that is allowed. Only
// arithmetic-coded pictures of one flat colour go beyond it, and those are no photographs.
constexpr double kJpegPixelsPerByte = 1024;
// LZW codes are at most 12 bits long and stand for at most 4096 pixels each: no GIF can give
// more than 4096 * 8 / 12 pixels per byte.
constexpr double kGifPixelsPerByte = 4096.0 * 8 / 12;
// Deflate expands data at most 1032 times (a 258-byte match costs at least two bits); this
// bounds the filtered rows a PNG can carry, counted in bytes, not pixels.
constexpr double kPngRowBytesPerByte = 1032;

void CheckWritable(const Bitmap& bmp, const char* kind) {
  if (bmp.Empty())
    throw PictureError(std::string("An empty picture cannot be saved as ") + kind + ".");
}

std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t Le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
void PutLe16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void PutLe32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// ---------------------------------------------------------------------------------------------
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

// Straight alpha put on white: (c a + 255 (255 - a) + 127) / 255. An opaque pixel keeps its
// channels exactly, which is most pixels of most pictures. Blue first in the source, or with
// swap red first (as libpng gives them), into blue, green, red.
template <bool swap>
void PutOntoWhite(const std::uint8_t* s, std::uint8_t* d, int width) {
  constexpr int first = swap ? 2 : 0, last = swap ? 0 : 2;
  for (int x = 0; x < width; ++x, s += 4, d += 3) {
    const int a = s[3];
    const int c0 = s[first], c1 = s[1], c2 = s[last];
    if (a == 255) {
      d[0] = static_cast<std::uint8_t>(c0);
      d[1] = static_cast<std::uint8_t>(c1);
      d[2] = static_cast<std::uint8_t>(c2);
      continue;
    }
    d[0] = static_cast<std::uint8_t>((c0 * a + 255 * (255 - a) + 127) / 255);
    d[1] = static_cast<std::uint8_t>((c1 * a + 255 * (255 - a) + 127) / 255);
    d[2] = static_cast<std::uint8_t>((c2 * a + 255 * (255 - a) + 127) / 255);
  }
}

// ---------------------------------------------------------------------------------------------
// PNG, with the same arrangement: libpng longjmps into the functions that called setjmp.

struct PngReader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::size_t pos = 0;
  char message[256] = "";
  // libpng names what is wrong with a header in a warning and then fails with a general error.
  char firstWarning[256] = "";
  std::string Problem() const {
    std::string text = message;
    if (firstWarning[0]) text += std::string(" (") + firstWarning + ")";
    return text;
  }
  ~PngReader() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  }
};

void StoreMessage(char (&to)[256], const char* message) {
  std::snprintf(to, sizeof to, "%s", message ? message : "unknown error");
}

[[noreturn]] void PngReadError(png_structp png, png_const_charp message) {
  StoreMessage(static_cast<PngReader*>(png_get_error_ptr(png))->message, message);
  png_longjmp(png, 1);
}

void PngIgnoreWarning(png_structp, png_const_charp) {}

void PngKeepFirstWarning(png_structp png, png_const_charp message) {
  auto* r = static_cast<PngReader*>(png_get_error_ptr(png));
  if (!r->firstWarning[0]) StoreMessage(r->firstWarning, message);
}

void PngReadData(png_structp png, png_bytep out, png_size_t length) {
  auto* r = static_cast<PngReader*>(png_get_io_ptr(png));
  if (length > r->size - r->pos) png_error(png, "the file ends too early");
  std::memcpy(out, r->data + r->pos, length);
  r->pos += length;
}

struct PngInfo {
  png_uint_32 width = 0, height = 0;
  bool alpha = false;
  int bitsPerPixel = 0;  // as stored in the file
};

// libpng reads the ancillary chunks it knows (texts, colour profiles, suggested palettes)
// into memory at whatever length they claim, before it can see that the file is shorter.
// Nothing they hold is used here, so they are skipped unread; the bounds on what one chunk
// may allocate and on how many are kept stand behind that.
constexpr png_alloc_size_t kMaxPngChunkBytes = 1 << 20;
constexpr png_uint_32 kMaxPngCachedChunks = 64;

bool PngReadInfo(PngReader* r, PngInfo* out) {
  if (setjmp(png_jmpbuf(r->png))) return false;
  png_set_read_fn(r->png, r, PngReadData);
  png_set_user_limits(r->png, kMaxPictureSide, kMaxPictureRows);
  png_set_chunk_malloc_max(r->png, kMaxPngChunkBytes);
  png_set_chunk_cache_max(r->png, kMaxPngCachedChunks);
  // Skips every chunk but IHDR, PLTE, tRNS, IDAT and IEND without reading it into memory.
  png_set_keep_unknown_chunks(r->png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  png_read_info(r->png, r->info);
  out->width = png_get_image_width(r->png, r->info);
  out->height = png_get_image_height(r->png, r->info);
  out->bitsPerPixel = png_get_channels(r->png, r->info) * png_get_bit_depth(r->png, r->info);
  const int colorType = png_get_color_type(r->png, r->info);
  out->alpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(r->png, r->info, PNG_INFO_tRNS) != 0;
  return true;
}

// Every layout to 8-bit red, green, blue, with alpha where the file has any.
void PngSetTransforms(png_structp png) {
  png_set_expand(png);  // palette to RGB, grey below 8 bits to 8, tRNS to alpha
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
}

// rows holds one pointer per row of the bitmap.
bool PngReadPixels(PngReader* r, png_bytep* rows, std::size_t rowBytes) {
  if (setjmp(png_jmpbuf(r->png))) return false;
  PngSetTransforms(r->png);
  png_set_bgr(r->png);
  png_set_interlace_handling(r->png);
  png_read_update_info(r->png, r->info);
  if (png_get_rowbytes(r->png, r->info) != rowBytes) {
    StoreMessage(r->message, "unexpected pixel layout");
    return false;
  }
  png_read_image(r->png, rows);
  png_read_end(r->png, nullptr);
  return true;
}

// For a picture with alpha that is read onto white: row by row into `row` (red, green, blue,
// alpha), each row put on white straight into the 24-bit bitmap, so no 32-bit picture is made
// and the channels are turned round on the way.
// The file must not be interlaced.
bool PngReadRowsOntoWhite(PngReader* r, Bitmap* bmp, std::uint8_t* row) {
  if (setjmp(png_jmpbuf(r->png))) return false;
  PngSetTransforms(r->png);
  png_read_update_info(r->png, r->info);
  const int w = bmp->Width();
  if (png_get_rowbytes(r->png, r->info) != static_cast<std::size_t>(w) * 4) {
    StoreMessage(r->message, "unexpected pixel layout");
    return false;
  }
  for (int y = 0; y < bmp->Height(); ++y) {
    png_read_row(r->png, row, nullptr);
    PutOntoWhite<true>(row, bmp->ScanLine(y), w);
  }
  png_read_end(r->png, nullptr);
  return true;
}

struct PngWriter {
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::vector<std::uint8_t>* out = nullptr;
  char message[256] = "";
  ~PngWriter() {
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
  }
};

[[noreturn]] void PngWriteError(png_structp png, png_const_charp message) {
  StoreMessage(static_cast<PngWriter*>(png_get_error_ptr(png))->message, message);
  png_longjmp(png, 1);
}

void PngWriteData(png_structp png, png_bytep data, png_size_t length) {
  auto* w = static_cast<PngWriter*>(png_get_io_ptr(png));
  // No C++ exception may pass through libpng's frames.
  try {
    w->out->insert(w->out->end(), data, data + length);
  } catch (const std::bad_alloc&) {
    png_error(png, "out of memory");
  }
}

void PngFlush(png_structp) {}

// row is a buffer of width * 4 bytes for pictures that are not already 32-bit.
bool PngCompress(PngWriter* w, const Bitmap* bmp, int level, std::uint8_t* row) {
  if (setjmp(png_jmpbuf(w->png))) return false;
  png_set_write_fn(w->png, w, PngWriteData, PngFlush);
  png_set_IHDR(w->png, w->info, static_cast<png_uint_32>(bmp->Width()), static_cast<png_uint_32>(bmp->Height()),
               8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(w->png, level);
  png_write_info(w->png, w->info);
  png_set_bgr(w->png);
  const bool has4 = bmp->Format() == PixelFormat::pf32bit;
  for (int y = 0; y < bmp->Height(); ++y) {
    const std::uint8_t* s = bmp->ScanLine(y);
    if (has4) {
      png_write_row(w->png, const_cast<png_bytep>(s));
      continue;
    }
    for (int x = 0; x < bmp->Width(); ++x) {
      row[4 * x] = s[3 * x];
      row[4 * x + 1] = s[3 * x + 1];
      row[4 * x + 2] = s[3 * x + 2];
      row[4 * x + 3] = 255;
    }
    png_write_row(w->png, row);
  }
  png_write_end(w->png, nullptr);
  return true;
}

// ---------------------------------------------------------------------------------------------
// GIF

struct GifInput {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t pos;
};

int GifRead(GifFileType* gif, GifByteType* out, int length) {
  auto* in = static_cast<GifInput*>(gif->UserData);
  if (length <= 0) return 0;
  const std::size_t n = std::min(static_cast<std::size_t>(length), in->size - in->pos);
  std::memcpy(out, in->data + in->pos, n);
  in->pos += n;
  return static_cast<int>(n);
}

struct GifCloser {
  GifFileType* gif = nullptr;
  ~GifCloser() {
    if (gif) {
      int ignored = 0;
      DGifCloseFile(gif, &ignored);
    }
  }
};

[[noreturn]] void ThrowGifError(int code) {
  const char* text = GifErrorString(code);
  throw PictureError(std::string("The GIF file cannot be read: ") + (text ? text : "unknown error"));
}

// ---------------------------------------------------------------------------------------------
// BMP

constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitfields = 3;

struct ChannelMask {
  std::uint32_t mask = 0;
  int shift = 0;
  int bits = 0;
  explicit ChannelMask(std::uint32_t m) : mask(m) {
    if (!m) return;
    while (!((m >> shift) & 1u)) ++shift;
    while (shift + bits < 32 && ((m >> (shift + bits)) & 1u)) ++bits;
  }
  std::uint8_t Extract(std::uint32_t pixel) const {
    if (!bits) return 0;
    const std::uint32_t v = (pixel & mask) >> shift;
    if (bits >= 8) return static_cast<std::uint8_t>(v >> (bits - 8));
    const std::uint32_t maxV = (1u << bits) - 1;
    return static_cast<std::uint8_t>((v * 255 + maxV / 2) / maxV);
  }
};

}  // namespace

// ---------------------------------------------------------------------------------------------

PictureKind DetectPictureKind(const std::uint8_t* data, std::size_t size) {
  if (size >= 2 && data[0] == 'B' && data[1] == 'M') return PictureKind::Bmp;
  if (size >= 3 && data[0] == 'G' && data[1] == 'I' && data[2] == 'F') return PictureKind::Gif;
  if (size >= 4 && data[1] == 'P' && data[2] == 'N' && data[3] == 'G') return PictureKind::Png;
  if (size >= 2 && data[0] == 0xFF && data[1] == 0xD8) return PictureKind::Jpeg;
  return PictureKind::Unknown;
}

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

namespace {

void CheckPngSize(const PngInfo& info, std::size_t fileBytes) {
  CheckPictureSize(info.width, info.height, "PNG");
  const std::int64_t rowBytesInFile = 1 + (static_cast<std::int64_t>(info.width) * info.bitsPerPixel + 7) / 8;
  CheckPixelsFitFile(static_cast<std::int64_t>(info.width) * info.height, fileBytes,
                     kPngRowBytesPerByte * static_cast<double>(info.width) / static_cast<double>(rowBytesInFile),
                     "PNG");
}

// Reads the header and checks the size before anything of the picture's size is allocated.
void OpenPng(PngReader& reader, const std::uint8_t* data, std::size_t size, PngInfo& info) {
  if (size == 0) throw PictureError("The PNG file is empty.");
  reader.data = data;
  reader.size = size;
  reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader, PngReadError, PngKeepFirstWarning);
  if (reader.png) reader.info = png_create_info_struct(reader.png);
  if (!reader.png || !reader.info) throw std::bad_alloc();
  if (!PngReadInfo(&reader, &info))
    throw PictureError("The PNG file cannot be read: " + reader.Problem());
  CheckPngSize(info, size);
}

Bitmap ReadOpenedPng(PngReader& reader, const PngInfo& info) {
  Bitmap bmp = Bitmap::ForOverwrite(static_cast<int>(info.width), static_cast<int>(info.height),
                                    info.alpha ? PixelFormat::pf32bit : PixelFormat::pf24bit);
  std::vector<png_bytep> rows(static_cast<std::size_t>(bmp.Height()));
  for (int y = 0; y < bmp.Height(); ++y) rows[y] = bmp.ScanLine(y);
  const std::size_t rowBytes = static_cast<std::size_t>(bmp.Width()) * bmp.BytesPerPixel();
  if (!PngReadPixels(&reader, rows.data(), rowBytes))
    throw PictureError("The PNG file cannot be read: " + reader.Problem());
  return bmp;
}

}  // namespace

Bitmap DecodePng(const std::uint8_t* data, std::size_t size) {
  PngReader reader;
  PngInfo info;
  OpenPng(reader, data, size, info);
  return ReadOpenedPng(reader, info);
}

Bitmap DecodeGif(const std::uint8_t* data, std::size_t size) {
  if (size == 0) throw PictureError("The GIF file is empty.");
  GifInput input{data, size, 0};
  int error = 0;
  GifCloser closer;
  closer.gif = DGifOpen(&input, GifRead, &error);
  GifFileType* gif = closer.gif;
  if (!gif) ThrowGifError(error);
  // A graphics control block describes the image that follows it.
  int transparent = -1;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) ThrowGifError(gif->Error);
    if (type == TERMINATE_RECORD_TYPE) throw PictureError("The GIF file holds no picture.");
    if (type == IMAGE_DESC_RECORD_TYPE) break;
    if (type != EXTENSION_RECORD_TYPE) continue;
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) ThrowGifError(gif->Error);
    if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) transparent = (block[1] & 1) ? block[4] : -1;
    while (block)
      if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) ThrowGifError(gif->Error);
  }
  if (DGifGetImageDesc(gif) == GIF_ERROR) ThrowGifError(gif->Error);
  const GifImageDesc desc = gif->Image;
  int screenW = gif->SWidth, screenH = gif->SHeight;
  if (screenW <= 0 || screenH <= 0) {
    screenW = desc.Left + desc.Width;
    screenH = desc.Top + desc.Height;
  }
  CheckPictureSize(screenW, screenH, "GIF");
  CheckPictureSize(desc.Width, desc.Height, "GIF");
  // The whole screen is allocated, so the screen is what the file's codes must be able to fill.
  CheckPixelsFitFile(std::max(static_cast<std::int64_t>(screenW) * screenH,
                              static_cast<std::int64_t>(desc.Width) * desc.Height),
                     size, kGifPixelsPerByte, "GIF");
  const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
  if (!map || !map->Colors) throw PictureError("The GIF file has no colour table.");

  // Transparent pixels and the area outside the first frame stay white.
  Bitmap bmp(screenW, screenH);
  std::vector<GifPixelType> line(static_cast<std::size_t>(desc.Width));
  auto putRow = [&](int row) {
    if (DGifGetLine(gif, line.data(), desc.Width) == GIF_ERROR) ThrowGifError(gif->Error);
    const int y = desc.Top + row;
    if (y < 0 || y >= screenH) return;
    std::uint8_t* d = bmp.ScanLine(y);
    for (int x = 0; x < desc.Width; ++x) {
      const int sx = desc.Left + x;
      const int index = line[x];
      if (sx < 0 || sx >= screenW || index == transparent) continue;
      std::uint8_t* p = d + 3 * sx;
      if (index < map->ColorCount) {
        const GifColorType& c = map->Colors[index];
        p[0] = c.Blue;
        p[1] = c.Green;
        p[2] = c.Red;
      } else {
        p[0] = p[1] = p[2] = 0;
      }
    }
  };
  if (desc.Interlace) {
    static constexpr int kStart[4] = {0, 4, 2, 1};
    static constexpr int kStep[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
      for (int row = kStart[pass]; row < desc.Height; row += kStep[pass]) putRow(row);
  } else {
    for (int row = 0; row < desc.Height; ++row) putRow(row);
  }
  return bmp;
}

Bitmap DecodeBmp(const std::uint8_t* data, std::size_t size) {
  if (size == 0) throw PictureError("The BMP file is empty.");
  if (size < 18) throw PictureError("The BMP file is truncated: its header is incomplete.");
  if (data[0] != 'B' || data[1] != 'M') throw PictureError("This is not a BMP file.");
  const std::uint32_t pixelOffset = Le32(data + 10);
  const std::uint32_t headerSize = Le32(data + 14);
  if (headerSize == 12) throw PictureError("BMP files with the old OS/2 header are not supported.");
  if (headerSize < 40) throw PictureError("The BMP file has an unknown header.");
  if (headerSize > size - 14) throw PictureError("The BMP file is truncated: its header is incomplete.");
  const std::int64_t width = static_cast<std::int32_t>(Le32(data + 18));
  const std::int64_t rawHeight = static_cast<std::int32_t>(Le32(data + 22));
  const int bits = Le16(data + 28);
  const std::uint32_t compression = Le32(data + 30);
  const std::uint32_t colorsUsed = Le32(data + 46);
  const bool topDown = rawHeight < 0;
  const std::int64_t height = topDown ? -rawHeight : rawHeight;

  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
    throw PictureError("BMP files with " + std::to_string(bits) + " bits per pixel are not supported.");
  if (compression == 1 || compression == 2)
    throw PictureError("Run-length compressed BMP files are not supported.");
  if (compression != kBiRgb && !(compression == kBiBitfields && bits == 32))
    throw PictureError("The BMP file uses an unknown compression (" + std::to_string(compression) + ").");
  CheckPictureSize(width, height, "BMP");

  std::uint32_t masks[3] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu};
  if (compression == kBiBitfields) {
    // The three masks follow a 40-byte header and sit at the same place inside a longer one.
    if (size < 66) throw PictureError("The BMP file is truncated: its colour masks are missing.");
    for (int i = 0; i < 3; ++i) masks[i] = Le32(data + 54 + 4 * i);
  }
  const ChannelMask red(masks[0]), green(masks[1]), blue(masks[2]);

  std::vector<std::uint8_t> palette;  // blue, green, red, unused
  std::size_t paletteCount = 0;
  if (bits <= 8) {
    const std::size_t full = std::size_t{1} << bits;
    paletteCount = colorsUsed == 0 ? full : std::min<std::size_t>(colorsUsed, full);
    const std::size_t paletteStart = 14 + static_cast<std::size_t>(headerSize);
    if (paletteCount * 4 > size - paletteStart)
      throw PictureError("The BMP file is truncated: its colour table is incomplete.");
    palette.assign(data + paletteStart, data + paletteStart + paletteCount * 4);
  }

  const std::uint64_t stride = ((static_cast<std::uint64_t>(width) * bits + 31) / 32) * 4;
  if (pixelOffset > size || stride * static_cast<std::uint64_t>(height) > size - pixelOffset)
    throw PictureError("The BMP file is truncated: its pixels are incomplete.");

  const int w = static_cast<int>(width), h = static_cast<int>(height);
  Bitmap bmp = Bitmap::ForOverwrite(w, h);
  for (int r = 0; r < h; ++r) {
    const std::uint8_t* s = data + pixelOffset + stride * static_cast<std::uint64_t>(r);
    std::uint8_t* d = bmp.ScanLine(topDown ? r : h - 1 - r);
    switch (bits) {
      case 24:
        std::memcpy(d, s, static_cast<std::size_t>(w) * 3);
        break;
      case 32:
        for (int x = 0; x < w; ++x, d += 3) {
          const std::uint32_t px = Le32(s + 4 * x);
          d[0] = blue.Extract(px);
          d[1] = green.Extract(px);
          d[2] = red.Extract(px);
        }
        break;
      default: {
        const int perByte = 8 / bits;
        const int indexMask = (1 << bits) - 1;
        for (int x = 0; x < w; ++x, d += 3) {
          const int shift = 8 - bits * (x % perByte + 1);
          const std::size_t index = (s[x / perByte] >> shift) & indexMask;
          if (index < paletteCount) {
            d[0] = palette[4 * index];
            d[1] = palette[4 * index + 1];
            d[2] = palette[4 * index + 2];
          } else {
            d[0] = d[1] = d[2] = 0;
          }
        }
      }
    }
  }
  return bmp;
}

Bitmap DecodePicture(const std::uint8_t* data, std::size_t size) {
  switch (DetectPictureKind(data, size)) {
    case PictureKind::Bmp:
      return DecodeBmp(data, size);
    case PictureKind::Gif:
      return DecodeGif(data, size);
    case PictureKind::Png:
      return DecodePng(data, size);
    case PictureKind::Jpeg:
      return DecodeJpeg(data, size);
    case PictureKind::Unknown:
      break;
  }
  throw PictureError("Unrecognized file format!");
}

Bitmap DecodePicture(const std::vector<std::uint8_t>& bytes) { return DecodePicture(bytes.data(), bytes.size()); }

Bitmap ReadPicture(const std::filesystem::path& file) { return DecodePicture(ReadWholeFile(file)); }

namespace {

Bitmap FlattenOntoWhite(Bitmap bmp) {
  if (bmp.Format() != PixelFormat::pf32bit) return bmp;
  Bitmap out = Bitmap::ForOverwrite(bmp.Width(), bmp.Height());
  for (int y = 0; y < bmp.Height(); ++y) PutOntoWhite<false>(bmp.ScanLine(y), out.ScanLine(y), bmp.Width());
  return out;
}

// DecodePng followed by FlattenOntoWhite, the same pixels; a picture with alpha that is not
// interlaced is put on white row by row as it is decoded.
Bitmap DecodePng24(const std::uint8_t* data, std::size_t size) {
  PngReader reader;
  PngInfo info;
  OpenPng(reader, data, size, info);
  if (!info.alpha || png_get_interlace_type(reader.png, reader.info) != PNG_INTERLACE_NONE)
    return FlattenOntoWhite(ReadOpenedPng(reader, info));
  Bitmap bmp = Bitmap::ForOverwrite(static_cast<int>(info.width), static_cast<int>(info.height));
  std::vector<std::uint8_t> row(static_cast<std::size_t>(bmp.Width()) * 4);
  if (!PngReadRowsOntoWhite(&reader, &bmp, row.data()))
    throw PictureError("The PNG file cannot be read: " + reader.Problem());
  return bmp;
}

}  // namespace

Bitmap DecodePicture24(const std::uint8_t* data, std::size_t size) {
  if (DetectPictureKind(data, size) == PictureKind::Png) return DecodePng24(data, size);
  return FlattenOntoWhite(DecodePicture(data, size));
}

Bitmap ReadPicture24(const std::filesystem::path& file) {
  const std::vector<std::uint8_t> bytes = ReadWholeFile(file);
  return DecodePicture24(bytes.data(), bytes.size());
}

Bitmap DecodePicture24(const std::vector<std::uint8_t>& bytes) { return DecodePicture24(bytes.data(), bytes.size()); }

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

std::vector<std::uint8_t> EncodePng(const Bitmap& bmp, int compressionLevel) {
  CheckWritable(bmp, "PNG");
  std::vector<std::uint8_t> out;
  PngWriter writer;
  writer.out = &out;
  writer.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &writer, PngWriteError, PngIgnoreWarning);
  if (writer.png) writer.info = png_create_info_struct(writer.png);
  if (!writer.png || !writer.info) throw std::bad_alloc();
  std::vector<std::uint8_t> row;
  if (bmp.Format() != PixelFormat::pf32bit) row.resize(static_cast<std::size_t>(bmp.Width()) * 4);
  if (!PngCompress(&writer, &bmp, std::clamp(compressionLevel, 0, 9), row.data()))
    throw PictureError(std::string("The PNG picture cannot be written: ") + writer.message);
  return out;
}

std::vector<std::uint8_t> EncodeBmp(const Bitmap& bmp) {
  CheckWritable(bmp, "BMP");
  const int w = bmp.Width(), h = bmp.Height();
  const std::size_t stride = (static_cast<std::size_t>(w) * 3 + 3) & ~std::size_t{3};
  const std::size_t imageBytes = stride * static_cast<std::size_t>(h);
  std::vector<std::uint8_t> out(54 + imageBytes, 0);
  std::uint8_t* p = out.data();
  p[0] = 'B';
  p[1] = 'M';
  PutLe32(p + 2, static_cast<std::uint32_t>(out.size()));
  PutLe32(p + 10, 54);
  PutLe32(p + 14, 40);
  PutLe32(p + 18, static_cast<std::uint32_t>(w));
  PutLe32(p + 22, static_cast<std::uint32_t>(h));
  PutLe16(p + 26, 1);
  PutLe16(p + 28, 24);
  PutLe32(p + 34, static_cast<std::uint32_t>(imageBytes));
  const int bpp = bmp.BytesPerPixel();
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* s = bmp.ScanLine(h - 1 - y);
    std::uint8_t* d = p + 54 + stride * static_cast<std::size_t>(y);
    for (int x = 0; x < w; ++x, s += bpp, d += 3) {
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
    }
  }
  return out;
}

void WriteJpeg(const std::filesystem::path& file, const Bitmap& bmp, int quality) {
  WriteFileAtomically(file, EncodeJpeg(bmp, quality));
}

void WritePng(const std::filesystem::path& file, const Bitmap& bmp, int compressionLevel) {
  WriteFileAtomically(file, EncodePng(bmp, compressionLevel));
}

void WriteBmp(const std::filesystem::path& file, const Bitmap& bmp) { WriteFileAtomically(file, EncodeBmp(bmp)); }

namespace {

std::string ErrnoText(int error) { return std::system_category().message(error); }

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int Get() const { return fd_; }
  // Closes now, so that a failing close can be reported.
  int Close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

FileDescriptor OpenExisting(const std::filesystem::path& file, int flags) {
  const int fd = ::open(file.c_str(), flags | O_CLOEXEC);
  if (fd < 0) throw PictureError("Cannot open " + Quoted(file) + ": " + ErrnoText(errno) + ".");
  FileDescriptor result(fd);
  struct stat st{};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode))
    throw PictureError("Cannot open " + Quoted(file) + ": it is a folder.");
  return result;
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Reads at most `limit` bytes from the start of the file.
std::size_t ReadPrefix(int fd, std::uint8_t* out, std::size_t limit) {
  std::size_t total = 0;
  while (total < limit) {
    const ssize_t n = ::pread(fd, out + total, limit - total, static_cast<off_t>(total));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    total += static_cast<std::size_t>(n);
  }
  return total;
}

// The identifier is searched within the first 50 bytes; its fields reach 12 bytes past its start.
constexpr std::size_t kDensitySearchBytes = 50;
constexpr std::size_t kDensityFieldsEnd = 12;

// Position of "JFIF\0" whose density fields lie inside the file, or -1.
int FindJfif(const std::uint8_t* head, std::size_t size) {
  static constexpr std::uint8_t kId[5] = {'J', 'F', 'I', 'F', 0};
  const std::size_t searchEnd = std::min(size, kDensitySearchBytes);
  for (std::size_t j = 0; j + 5 <= searchEnd; ++j) {
    if (std::memcmp(head + j, kId, 5) != 0) continue;
    return j + kDensityFieldsEnd <= size ? static_cast<int>(j) : -1;
  }
  return -1;
}

constexpr std::uint64_t kMaxFileBytes = std::uint64_t{2} << 30;

// A temporary file is named "." + the target's name + ".tmp" + process id + "-" + counter.
constexpr std::string_view kTempMark = ".tmp";

bool AllDigits(std::string_view text) {
  return !text.empty() && text.size() <= 18 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

long TemporaryFileOwner(std::string_view name) {
  if (name.size() < 2 || name.front() != '.') return 0;
  const std::size_t mark = name.rfind(kTempMark);
  if (mark == std::string_view::npos || mark < 2) return 0;
  const std::string_view tail = name.substr(mark + kTempMark.size());
  const std::size_t dash = tail.find('-');
  if (dash == std::string_view::npos || !AllDigits(tail.substr(0, dash)) || !AllDigits(tail.substr(dash + 1)))
    return 0;
  const long pid = std::strtol(std::string(tail.substr(0, dash)).c_str(), nullptr, 10);
  return pid > 0 && pid <= std::numeric_limits<pid_t>::max() ? pid : 0;
}

void RemoveDeadTemporaryFiles(const std::filesystem::path& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  const long self = ::getpid();
  while (const dirent* entry = ::readdir(dir)) {
    const long pid = TemporaryFileOwner(entry->d_name);
    // A save of this process may be under way in another thread; a process that exists, or
    // that belongs to someone else (EPERM), may still be writing its file.
    if (pid == 0 || pid == self) continue;
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    struct stat st{};
    if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    ::unlinkat(::dirfd(dir), entry->d_name, 0);
  }
  ::closedir(dir);
}

void WriteFileAtomically(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
  const std::string name = file.filename().string();
  if (name.empty() || name == "." || name == "..")
    throw PictureError("Cannot write " + Quoted(file) + ": no file name.");
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  // A process killed in the middle of a save left its temporary file behind for good.
  RemoveDeadTemporaryFiles(folder);
  static std::atomic<unsigned> counter{0};
  // Stays within the usual 255-byte limit of a file name.
  std::string stem = ".";
  stem.append(name, 0, 200).append(kTempMark).append(std::to_string(::getpid())).append("-");
  std::filesystem::path temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = folder / (stem + std::to_string(counter++));
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) break;
  }
  if (fd < 0) throw PictureError("Cannot write " + Quoted(file) + ": " + ErrnoText(errno) + ".");
  FileDescriptor out(fd);
  auto fail = [&](int error) {
    if (out.Get() >= 0) out.Close();
    ::unlink(temp.c_str());
    throw PictureError("Cannot write " + Quoted(file) + ": " + ErrnoText(error) + ".");
  };
  // A replaced file keeps its permissions.
  struct stat st{};
  if (::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::fchmod(fd, st.st_mode & 07777);
  if (!WriteAll(fd, bytes.data(), bytes.size())) fail(errno);
  if (::fsync(fd) != 0) fail(errno);
  if (out.Close() != 0) fail(errno);
  if (::rename(temp.c_str(), file.c_str()) != 0) fail(errno);
}

std::vector<std::uint8_t> ReadWholeFile(const std::filesystem::path& file) {
  FileDescriptor in = OpenExisting(file, O_RDONLY);
  std::vector<std::uint8_t> bytes;
  struct stat st{};
  if (::fstat(in.Get(), &st) == 0 && st.st_size > 0) {
    if (static_cast<std::uint64_t>(st.st_size) > kMaxFileBytes)
      throw PictureError("Cannot read " + Quoted(file) + ": the file is too large.");
    bytes.reserve(static_cast<std::size_t>(st.st_size));
  }
  std::uint8_t chunk[65536];
  for (;;) {
    const ssize_t n = ::read(in.Get(), chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw PictureError("Cannot read " + Quoted(file) + ": " + ErrnoText(errno) + ".");
    }
    if (n == 0) break;
    if (bytes.size() + static_cast<std::size_t>(n) > kMaxFileBytes)
      throw PictureError("Cannot read " + Quoted(file) + ": the file is too large.");
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  return bytes;
}

int ReadJpegDensity(const std::filesystem::path& file) {
  FileDescriptor in = OpenExisting(file, O_RDONLY);
  std::uint8_t head[kDensitySearchBytes + kDensityFieldsEnd];
  const std::size_t n = ReadPrefix(in.Get(), head, sizeof head);
  const int j = FindJfif(head, n);
  if (j < 0) return 300;
  const int x = (head[j + 8] << 8) | head[j + 9];
  if (x < 72) return 300;
  return std::min(x, 2400);
}

void WriteJpegDensity(const std::filesystem::path& file, int dpi) {
  FileDescriptor io = OpenExisting(file, O_RDWR);
  std::uint8_t head[kDensitySearchBytes + kDensityFieldsEnd];
  const std::size_t n = ReadPrefix(io.Get(), head, sizeof head);
  const int j = FindJfif(head, n);
  if (j < 0) return;
  const std::uint8_t hi = static_cast<std::uint8_t>((dpi >> 8) & 0xFF), lo = static_cast<std::uint8_t>(dpi & 0xFF);
  const std::uint8_t fields[5] = {1, hi, lo, hi, lo};
  std::size_t done = 0;
  while (done < sizeof fields) {
    const ssize_t w = ::pwrite(io.Get(), fields + done, sizeof fields - done, static_cast<off_t>(j + 7 + done));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) throw PictureError("Cannot write " + Quoted(file) + ": " + ErrnoText(errno) + ".");
    done += static_cast<std::size_t>(w);
  }
  if (io.Close() != 0) throw PictureError("Cannot write " + Quoted(file) + ": " + ErrnoText(errno) + ".");
}

}  // namespace limnara
