#include "imageio/picture_files.h"
#include "imageio/picture_format_support.h"

#include <algorithm>
#include <cstring>

#include <gif_lib.h>

namespace limnara {

using namespace picture_formats;

namespace {

// LZW codes are at most 12 bits long and stand for at most 4096 pixels each: no GIF can give
// more than 4096 * 8 / 12 pixels per byte.
constexpr double kGifPixelsPerByte = 4096.0 * 8 / 12;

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

}  // namespace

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

}  // namespace limnara
