#pragma once
// The small shared routines every effect stands on: progress, the live preview's display,
// the common finishing step, sprite-sheet cells and the paint-texture tables.
#include <array>
#include <cstdint>

#include "effects/effect_context.h"
#include "gfx/bitmap.h"

namespace limnara {

// Current of Total steps done in pass Phase of Phases. (0, n, 1, p) opens the display and a
// call whose Current reaches Total in the last pass closes it.
void ReportProgress(EffectContext& ctx, int current, int total, int phase, int phases);
// The position ReportProgress shows for these arguments, before the bar keeps it in 0..100.
int ProgressPosition(int current, int total, int phase, int phases);

// Copies rectangle r of bmp into the same place of the result pane (TForm1.Image2), in
// bands of rows on every core, and refreshes the pane.
void CopyToResultPane(EffectContext& ctx, const Bitmap& bmp, const TRect& r);

// A routine's own picture in progress shown as the result (MainWindowServices::ShowWorking),
// for as long as this lives: made after the picture and gone before it.
class WorkingDisplay {
 public:
  WorkingDisplay(MainWindowServices& form1, const Bitmap& working) : form1_(form1), working_(working) {}
  WorkingDisplay(const WorkingDisplay&) = delete;
  WorkingDisplay& operator=(const WorkingDisplay&) = delete;
  ~WorkingDisplay() {
    if (shown_) form1_.EndWorkingDisplay();
  }
  void Show() {
    shown_ = true;
    form1_.ShowWorking(working_);
  }

 private:
  MainWindowServices& form1_;
  const Bitmap& working_;
  bool shown_ = false;
};
// Stretches bmp into the preview picture, leaving its one-pixel frame, in preview mode only.
void ShowInPreview(EffectContext& ctx, const Bitmap& bmp);
// The light-blue progress line along rows 198 and 199 of the preview picture.
constexpr TColor kPreviewProgressColor = 0xFFBE80;
void StartPreviewProgress(EffectContext& ctx);
void DrawPreviewProgress(EffectContext& ctx, int p);
// StartPreviewProgress with a white brush, and in preview mode the picture inside the frame
// cleared and shown: for routines that draw into the preview as they go.
void StartPreviewOnWhite(EffectContext& ctx);

// Dst becomes Src with "Soften edges" and the paper texture applied; src and dst may be one
// picture.
void ApplyFinishing(EffectContext& ctx, const Bitmap& src, Bitmap& dst);
// Which texture pixel lands on (x, y): the common finishing never samples the tile's last
// column and row (x mod (width - 1)); a few effects repeat the whole tile (x mod width).
enum class PaperTiling { SkipLastColumnAndRow, WholeTile };
// The paper texture of the given strength (64, 128 or 256 in the common finishing) applied to
// rows and columns from 1 on.
void ApplyPaperTexture(Bitmap& dst, const Bitmap& tile, int strength,
                       PaperTiling tiling = PaperTiling::SkipLastColumnAndRow);
// 64, 128 or 256 for the three items of the strength box, 0 for anything else.
int TextureStrength(int comboIndex);

// Copies cell (col, row) of a sheet of w x h cells into dst at (0, 0); dst keeps its size.
void CopyImageListCell(const Bitmap& sheet, Bitmap& dst, int w, int h, int col, int row);

// The paint-texture tables: 1,025 columns of 769 entries each, entry X * 769 + Y, and the
// mean in the byte right after.
constexpr int kTextureTableColumns = 1025;
constexpr int kTextureTableRows = 769;
constexpr int kTextureTableSize = kTextureTableColumns * kTextureTableRows - 1;  // 788,224
struct PaintTextureTable {
  std::array<std::uint8_t, kTextureTableSize + 1> entries{};  // the last entry is the mean
  std::uint8_t Mean() const { return entries[kTextureTableSize]; }
  std::uint8_t At(int x, int y) const { return entries[static_cast<std::size_t>(x) * 769 + y]; }
};
extern PaintTextureTable WatercolorTextureTable;
extern PaintTextureTable ImpastoTextureTable;
void LoadPaintTextures(EffectContext& ctx);
bool PaintTexturesLoaded();

// Pictures taller than the routines' row tables are refused before a run.
bool PictureSizeSupported(const Bitmap& bmp);

void InitializeGraphicsUnit();
void FinalizeGraphicsUnit();

}  // namespace limnara
