// GIF: the first frame a viewer shows, which may be painted by several image blocks.
#include "imageio/picture_files.h"
#include "imageio/picture_format_support.h"

#include <algorithm>
#include <cstring>
#include <optional>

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
  throw PictureError("The GIF file",
                     std::string("is damaged and cannot be read (") + (text ? text : "unknown error") + ").");
}

// What a graphic control extension says of the image block after it.
struct BlockControl {
  int transparent = -1;
  int disposal = DISPOSAL_UNSPECIFIED;
  // A delay or a wait for the user: the block ends the first frame.
  bool pause = false;
};

BlockControl ReadControl(const GifByteType* block) {
  BlockControl c;
  if (!block || block[0] < 4) return c;
  const int flags = block[1];
  c.transparent = (flags & 1) ? block[4] : -1;
  c.disposal = (flags >> 2) & 7;
  c.pause = (flags & 2) != 0 || (block[2] | (block[3] << 8)) != 0;
  return c;
}

// Draws the block whose descriptor giflib has just read onto the screen; transparent pixels
// leave what lies below.
void DrawBlock(GifFileType* gif, const GifImageDesc& desc, const ColorMapObject& map, int transparent, Bitmap& screen) {
  std::vector<GifPixelType> line(static_cast<std::size_t>(desc.Width));
  auto putRow = [&](int row) {
    if (DGifGetLine(gif, line.data(), desc.Width) == GIF_ERROR) ThrowGifError(gif->Error);
    const int y = desc.Top + row;
    if (y < 0 || y >= screen.Height()) return;
    std::uint8_t* d = screen.ScanLine(y);
    for (int x = 0; x < desc.Width; ++x) {
      const int sx = desc.Left + x;
      const int index = line[x];
      if (sx < 0 || sx >= screen.Width() || index == transparent) continue;
      std::uint8_t* p = d + 3 * sx;
      if (index < map.ColorCount) {
        const GifColorType& c = map.Colors[index];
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
}

// The part of the screen a block covers, clipped to it.
struct Area {
  int left = 0, top = 0, right = 0, bottom = 0;
  Area(const GifImageDesc& desc, const Bitmap& screen)
      : left(std::clamp(desc.Left, 0, screen.Width())),
        top(std::clamp(desc.Top, 0, screen.Height())),
        right(static_cast<int>(std::clamp<long>(static_cast<long>(desc.Left) + desc.Width, 0, screen.Width()))),
        bottom(static_cast<int>(std::clamp<long>(static_cast<long>(desc.Top) + desc.Height, 0, screen.Height()))) {}
  std::size_t RowBytes() const { return static_cast<std::size_t>(std::max(0, right - left)) * 3; }
};

std::vector<std::uint8_t> CopyArea(const Bitmap& screen, const Area& a) {
  std::vector<std::uint8_t> out;
  for (int y = a.top; y < a.bottom; ++y) {
    const std::uint8_t* s = screen.ScanLine(y) + 3 * a.left;
    out.insert(out.end(), s, s + a.RowBytes());
  }
  return out;
}

void PutArea(Bitmap& screen, const Area& a, const std::vector<std::uint8_t>* saved) {
  for (int y = a.top; y < a.bottom; ++y) {
    std::uint8_t* d = screen.ScanLine(y) + 3 * a.left;
    if (saved)
      std::memcpy(d, saved->data() + static_cast<std::size_t>(y - a.top) * a.RowBytes(), a.RowBytes());
    else
      std::memset(d, 255, a.RowBytes());
  }
}

// A block with no pixels holds only the end of its (empty) coded data.
void SkipBlockData(GifFileType* gif) {
  int codeSize = 0;
  GifByteType* block = nullptr;
  if (DGifGetCode(gif, &codeSize, &block) == GIF_ERROR) ThrowGifError(gif->Error);
  while (block)
    if (DGifGetCodeNext(gif, &block) == GIF_ERROR) ThrowGifError(gif->Error);
}

}  // namespace

// The first frame a viewer shows: every image block up to and including the first whose
// graphic control asks for a pause, drawn in order onto the logical screen, each with its
// own colour table, transparency and disposal. The screen starts white, which is also what
// a block disposed of to the background leaves (as a transparent part of a PNG opens white).
Bitmap DecodeGif(const std::uint8_t* data, std::size_t size) {
  if (size == 0) throw PictureError("The GIF file", "is empty.");
  GifInput input{data, size, 0};
  int error = 0;
  GifCloser closer;
  closer.gif = DGifOpen(&input, GifRead, &error);
  GifFileType* gif = closer.gif;
  if (!gif) ThrowGifError(error);
  Bitmap screen;
  bool started = false;
  std::int64_t pixelsCoded = 0;
  BlockControl control;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) {
      // A file that stops where its trailer should be has lost nothing.
      if (started && input.pos >= input.size) break;
      ThrowGifError(gif->Error);
    }
    if (type == TERMINATE_RECORD_TYPE) {
      if (!started) throw PictureError("The GIF file", "holds no picture.");
      break;
    }
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) ThrowGifError(gif->Error);
      // A graphics control block describes the image that follows it.
      if (code == GRAPHICS_EXT_FUNC_CODE) control = ReadControl(block);
      while (block)
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) ThrowGifError(gif->Error);
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif) == GIF_ERROR) ThrowGifError(gif->Error);
    const GifImageDesc desc = gif->Image;
    if (!started) {
      int screenW = gif->SWidth, screenH = gif->SHeight;
      if (screenW <= 0 || screenH <= 0) {
        screenW = desc.Left + desc.Width;
        screenH = desc.Top + desc.Height;
      }
      CheckPictureSize(screenW, screenH, "GIF");
      // The whole screen is allocated, so the screen is what the file's codes must be able to fill.
      CheckPixelsFitFile(
          std::max(static_cast<std::int64_t>(screenW) * screenH, static_cast<std::int64_t>(desc.Width) * desc.Height),
          size, kGifPixelsPerByte, "GIF");
      CheckPictureFitsMemory(screenW, screenH, "GIF");
      screen = Bitmap(screenW, screenH);
      started = true;
    }
    const BlockControl block = control;
    control = BlockControl{};
    if (desc.Width <= 0 || desc.Height <= 0) {
      SkipBlockData(gif);
      continue;
    }
    // Every block's pixels come out of the file's codes as well.
    pixelsCoded += static_cast<std::int64_t>(desc.Width) * desc.Height;
    CheckPixelsFitFile(pixelsCoded, size, kGifPixelsPerByte, "GIF");
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (!map || !map->Colors) throw PictureError("The GIF file", "has no colour table.");
    const Area area(desc, screen);
    std::optional<std::vector<std::uint8_t>> below;
    if (!block.pause && block.disposal == DISPOSE_PREVIOUS) below = CopyArea(screen, area);
    DrawBlock(gif, desc, *map, block.transparent, screen);
    if (block.pause) break;
    if (block.disposal == DISPOSE_BACKGROUND) PutArea(screen, area, nullptr);
    if (below) PutArea(screen, area, &*below);
  }
  return screen;
}

}  // namespace limnara
