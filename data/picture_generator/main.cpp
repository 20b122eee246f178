// Draws every picture that travels with the program into one folder, plus a contact sheet:
//   limnara-pictures <output folder> [file name ...]
// Naming files draws only those (and no sheet), which is handy while working on one picture.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "effects/program_pictures.h"
#include "imageio/picture_files.h"
#include "picture_generator.h"
#include "raster.h"

namespace limnara::picturegen {
namespace {

// Pairs a picture's published name and size with the code that draws it. The info is held by
// reference, so it must outlive the table.
struct Job {
  const ProgramPictureInfo& info;
  std::function<Bitmap()> draw;
};

// Built once, on the first call; no picture is drawn until Run calls an entry's draw. The order
// here is the order of drawing and of the cells on the contact sheet, and a new picture needs an
// entry here or the count check in Run fails.
const std::vector<Job>& Jobs() {
  static const std::vector<Job> jobs = {
      {pictures::PaperTiles, DrawPaperTiles},
      {pictures::HatchTiles, DrawHatchTiles},
      {pictures::BrushCells, DrawBrushCells},
      {pictures::PencilStroke, DrawPencilStroke},
      {pictures::PencilStroke2, DrawPencilStroke2},
      {pictures::PencilShadings, DrawPencilShadings},
      {pictures::OldPaper, DrawOldPaper},
      {pictures::PaintBrushSim, [] { return DrawPaintBrushSim(0); }},
      {pictures::PaintBrushSim2, [] { return DrawPaintBrushSim(1); }},
      {pictures::PaintBrushSim3, [] { return DrawPaintBrushSim(2); }},
      {pictures::Painting4Brush, [] { return DrawPainting4Brush(0); }},
      {pictures::Painting4Brush1, [] { return DrawPainting4Brush(1); }},
      {pictures::Painting4Brush2, [] { return DrawPainting4Brush(2); }},
      {pictures::Painting4Brush3, [] { return DrawPainting4Brush(3); }},
      {pictures::PaintBrush3D, DrawPaintBrush3D},
      {pictures::PencilTexture, DrawPencilTexture},
      {pictures::WatercolorTexture, DrawWatercolorTexture},
      {pictures::ImpastoTexture, DrawImpastoTexture},
      {pictures::PastelStroke, DrawPastelStroke},
      {pictures::Frame1, [] { return DrawFramePicture(1); }},
      {pictures::Frame2, [] { return DrawFramePicture(2); }},
      {pictures::Frame3, [] { return DrawFramePicture(3); }},
      {pictures::Frame4, [] { return DrawFramePicture(4); }},
      {pictures::Frame5, [] { return DrawFramePicture(5); }},
      {pictures::Frame6, [] { return DrawFramePicture(6); }},
      {pictures::Frame7, [] { return DrawFramePicture(7); }},
      {pictures::Frame8, [] { return DrawFramePicture(8); }},
      {pictures::Frame10, [] { return DrawFramePicture(10); }},
      {pictures::Frame11, [] { return DrawFramePicture(11); }},
      {pictures::Frame12, [] { return DrawFramePicture(12); }},
      {pictures::Frame13, [] { return DrawFramePicture(13); }},
      {pictures::Frame14, [] { return DrawFramePicture(14); }},
      {pictures::BusyFrames, DrawBusyFrames},
      {pictures::Reflection1, [] { return DrawToolbarReflection(1, false); }},
      {pictures::Reflection2, [] { return DrawToolbarReflection(1, true); }},
      {pictures::Reflection3, [] { return DrawToolbarReflection(2, false); }},
      {pictures::Reflection4, [] { return DrawToolbarReflection(2, true); }},
      {pictures::Reflection5, [] { return DrawToolbarReflection(3, false); }},
      {pictures::Reflection6, [] { return DrawToolbarReflection(3, true); }},
      {pictures::ListArrowCharcoal, [] { return DrawListArrow(1); }},
      {pictures::ListArrowSlate, [] { return DrawListArrow(2); }},
      {pictures::ListArrowObsidian, [] { return DrawListArrow(3); }},
      {pictures::Icon16, [] { return DrawProgramIcon(16); }},
      {pictures::Icon24, [] { return DrawProgramIcon(24); }},
      {pictures::Icon32, [] { return DrawProgramIcon(32); }},
      {pictures::Icon48, [] { return DrawProgramIcon(48); }},
      {pictures::Icon64, [] { return DrawProgramIcon(64); }},
      {pictures::Icon128, [] { return DrawProgramIcon(128); }},
      {pictures::Icon256, [] { return DrawProgramIcon(256); }},
  };
  return jobs;
}

// Tells Run which writer to use: a name that doesn't end in lower-case ".png" is written as JPEG.
// The length test comes first because size() - 4 would wrap round for shorter names.
bool IsPng(std::string_view name) { return name.size() > 4 && name.substr(name.size() - 4) == ".png"; }

// Alpha pictures are shown over a light checker so their shape reads on the sheet.
Bitmap OverChecker(const Bitmap& bmp) {
  // Without an alpha channel there is nothing to blend, so the picture goes through as it is.
  if (bmp.Format() != PixelFormat::pf32bit) return bmp;
  Bitmap out(bmp.Width(), bmp.Height(), PixelFormat::pf24bit);
  for (int y = 0; y < bmp.Height(); ++y) {
    const std::uint8_t* in = bmp.ScanLine(y);
    std::uint8_t* row = out.ScanLine(y);
    for (int x = 0; x < bmp.Width(); ++x) {
      // Squares of 8 pixels: (0, 0) gives 225, (8, 0) gives 255 and (8, 8) gives 225 again.
      const int back = ((x / 8 + y / 8) % 2) ? 255 : 225;
      const int a = in[4 * x + 3];
      // The colour is straight, so alpha weights it here: value 100 at alpha 128 over 255 gives
      // (12800 + 32385) / 255 = 177.
      for (int c = 0; c < 3; ++c) row[3 * x + c] = static_cast<std::uint8_t>((in[4 * x + c] * a + back * (255 - a)) / 255);
    }
  }
  return out;
}

// Every picture reduced into a cell of one sheet, in the order of kAll, five to a row.
Bitmap ContactSheet(const std::vector<Bitmap>& drawn) {
  constexpr int kCell = 300, kGap = 12, kColumns = 5;
  // Rounded up so a part-filled last row still gets its space: 49 pictures give 53 / 5 = 10 rows.
  const int rows = static_cast<int>((drawn.size() + kColumns - 1) / kColumns);
  Bitmap sheet(kColumns * (kCell + kGap) + kGap, rows * (kCell + kGap) + kGap, PixelFormat::pf24bit);
  sheet.Fill(0x505050);
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    const Bitmap flat = OverChecker(drawn[i]);
    // Fits the longer side into the cell but enlarges at most three times: a 16 pixel icon becomes
    // 48, a 256 pixel one 300.
    const double scale = std::min(3.0, std::min(static_cast<double>(kCell) / flat.Width(),
                                                static_cast<double>(kCell) / flat.Height()));
    // A very long, thin picture could round down to zero on its short side; one pixel is kept.
    const int w = std::max(1, static_cast<int>(flat.Width() * scale));
    const int h = std::max(1, static_cast<int>(flat.Height() * scale));
    const Bitmap small = Reduce(flat, w, h);
    // Column and row come from the index, then the picture is centred in its cell: one 48 wide in
    // the first column starts at 12 + 126 = 138.
    const int ox = kGap + static_cast<int>(i % kColumns) * (kCell + kGap) + (kCell - w) / 2;
    const int oy = kGap + static_cast<int>(i / kColumns) * (kCell + kGap) + (kCell - h) / 2;
    // Three bytes are copied per pixel, so the reduced picture must be 24-bit like the sheet.
    for (int y = 0; y < h; ++y)
      std::copy_n(small.ScanLine(y), 3 * w, sheet.ScanLine(oy + y) + 3 * ox);
  }
  return sheet;
}

// Returns the exit code: 0 when done, 1 when the table or a picture's size disagrees with the
// program's list. Failures thrown on the way are left to main.
int Run(const std::filesystem::path& folder, const std::vector<std::string>& only) {
  const std::size_t expected = pictures::kAll.size() + pictures::kWindowPictures.size() + pictures::kIcons.size();
  // Checked before the folder is touched, so a mismatch writes nothing.
  if (Jobs().size() != expected) {
    std::fprintf(stderr, "the generator draws %zu pictures, the program expects %zu\n", Jobs().size(), expected);
    return 1;
  }
  std::filesystem::create_directories(folder);
  std::vector<Bitmap> drawn;
  for (const Job& job : Jobs()) {
    // Names must equal fileName exactly, extension included; an empty list selects every job.
    if (!only.empty() && std::find(only.begin(), only.end(), job.info.fileName) == only.end()) continue;
    Bitmap bmp = job.draw();
    // Tested before writing, so a picture of the wrong size never reaches the folder; those
    // written earlier in the run stay there.
    if (bmp.Width() != job.info.width || bmp.Height() != job.info.height) {
      std::fprintf(stderr, "%s drawn at %d x %d instead of %d x %d\n", std::string(job.info.fileName).c_str(),
                   bmp.Width(), bmp.Height(), job.info.width, job.info.height);
      return 1;
    }
    const std::filesystem::path file = folder / job.info.fileName;
    if (IsPng(job.info.fileName))
      WritePng(file, bmp);
    else
      WriteJpeg(file, bmp);
    // Moved only after the file is written, since bmp can't be relied on afterwards.
    drawn.push_back(std::move(bmp));
  }
  // The sheet needs the full set, and a partial run leaves an existing one untouched.
  if (!only.empty()) return 0;
  const Bitmap sheet = ContactSheet(drawn);
  WritePng(folder / "contact_sheet.png", sheet);
  WriteJpeg(folder / "contact_sheet_small.jpg", Reduce(sheet, sheet.Width() / 2, sheet.Height() / 2), 85);
  return 0;
}

}  // namespace
}  // namespace limnara::picturegen

int main(int argc, char** argv) {
  // A wrong call exits with 2, apart from the 1 of a failed run. argv[0] may be missing when argc
  // is 0.
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <output folder> [file name ...]\n", argc > 0 ? argv[0] : "limnara-pictures");
    return 2;
  }
  try {
    // With only a folder given, both iterators meet at argv + 2 and the list is empty, which means
    // draw everything.
    return limnara::picturegen::Run(argv[1], std::vector<std::string>(argv + 2, argv + argc));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "limnara-pictures: %s\n", e.what());
    return 1;
  }
}
