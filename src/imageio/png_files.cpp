#include "imageio/picture_files.h"
#include "imageio/picture_format_support.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include <png.h>

namespace limnara {

using namespace picture_formats;

namespace {

// Deflate expands data at most 1032 times (a 258-byte match costs at least two bits); this
// bounds the filtered rows a PNG can carry, counted in bytes, not pixels.
constexpr double kPngRowBytesPerByte = 1032;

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
  // Any size the format allows gets through to the reader's own check, which says what the
  // size is and what it may be.
  png_set_user_limits(r->png, 0x7FFFFFFF, 0x7FFFFFFF);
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

void CheckPngSize(const PngInfo& info, std::size_t fileBytes) {
  CheckPictureSize(info.width, info.height, "PNG");
  const std::int64_t rowBytesInFile = 1 + (static_cast<std::int64_t>(info.width) * info.bitsPerPixel + 7) / 8;
  CheckPixelsFitFile(static_cast<std::int64_t>(info.width) * info.height, fileBytes,
                     kPngRowBytesPerByte * static_cast<double>(info.width) / static_cast<double>(rowBytesInFile),
                     "PNG");
}

// Reads the header and checks the size before anything of the picture's size is allocated.
void OpenPng(PngReader& reader, const std::uint8_t* data, std::size_t size, PngInfo& info) {
  if (size == 0) throw PictureError("The PNG file", "is empty.");
  reader.data = data;
  reader.size = size;
  reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader, PngReadError, PngKeepFirstWarning);
  if (reader.png) reader.info = png_create_info_struct(reader.png);
  if (!reader.png || !reader.info) throw std::bad_alloc();
  if (!PngReadInfo(&reader, &info))
    throw PictureError("The PNG file", "is damaged and cannot be read (" + reader.Problem() + ").");
  CheckPngSize(info, size);
  CheckPictureFitsMemory(info.width, info.height, "PNG");
}

Bitmap ReadOpenedPng(PngReader& reader, const PngInfo& info) {
  Bitmap bmp = Bitmap::ForOverwrite(static_cast<int>(info.width), static_cast<int>(info.height),
                                    info.alpha ? PixelFormat::pf32bit : PixelFormat::pf24bit);
  std::vector<png_bytep> rows(static_cast<std::size_t>(bmp.Height()));
  for (int y = 0; y < bmp.Height(); ++y) rows[y] = bmp.ScanLine(y);
  const std::size_t rowBytes = static_cast<std::size_t>(bmp.Width()) * bmp.BytesPerPixel();
  if (!PngReadPixels(&reader, rows.data(), rowBytes))
    throw PictureError("The PNG file", "is damaged and cannot be read (" + reader.Problem() + ").");
  return bmp;
}


}  // namespace

Bitmap DecodePng(const std::uint8_t* data, std::size_t size) {
  PngReader reader;
  PngInfo info;
  OpenPng(reader, data, size, info);
  return ReadOpenedPng(reader, info);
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

namespace picture_formats {

// A picture with alpha that is not interlaced is put on white row by row as it is decoded.
Bitmap DecodePng24(const std::uint8_t* data, std::size_t size) {
  PngReader reader;
  PngInfo info;
  OpenPng(reader, data, size, info);
  if (!info.alpha || png_get_interlace_type(reader.png, reader.info) != PNG_INTERLACE_NONE)
    return FlattenOntoWhite(ReadOpenedPng(reader, info));
  Bitmap bmp = Bitmap::ForOverwrite(static_cast<int>(info.width), static_cast<int>(info.height));
  std::vector<std::uint8_t> row(static_cast<std::size_t>(bmp.Width()) * 4);
  if (!PngReadRowsOntoWhite(&reader, &bmp, row.data()))
    throw PictureError("The PNG file", "is damaged and cannot be read (" + reader.Problem() + ").");
  return bmp;
}

}  // namespace picture_formats

}  // namespace limnara
