/*
 * Finds the folder of the program's pictures and loads them from it. The search path is built from
 * the environment, the executable's place and the build's setting, and the first folder that
 * passes a quick probe wins. Nothing is cached: each lookup walks the path again, so a change on
 * disk counts at the next call. Loading can fall back on a generated picture, so effects have
 * something to draw with.
 */
#include "effects/program_pictures.h"

#include <cmath>
#include <cstdlib>

#include "imageio/picture_files.h"

#ifndef LIMNARA_DEFAULT_PICTURES_DIR
#define LIMNARA_DEFAULT_PICTURES_DIR ""
#endif
#ifndef LIMNARA_PICTURES_FROM_EXECUTABLE
#define LIMNARA_PICTURES_FROM_EXECUTABLE "../share/limnara/pictures"
#endif

namespace limnara {

namespace {

// A folder holds the pictures when the first of them is there; the generator writes them all
// at once, and an installation copies them all at once.
bool HoldsPictures(const std::filesystem::path& folder) {
  // With the error code, a missing or unreadable folder counts as false instead of throwing.
  std::error_code ec;
  return !folder.empty() && std::filesystem::is_regular_file(folder / pictures::kAll.front().fileName, ec);
}

}  // namespace

std::vector<std::filesystem::path> ProgramPicturesSearchPath(const std::filesystem::path& executable) {
  // The variable is taken without a check and ends the search path, so a wrong value is not
  // rescued by the other folders. An empty value counts as unset.
  if (const char* env = std::getenv("LIMNARA_PICTURES"); env && *env) return {env};
  std::vector<std::filesystem::path> folders;
  // Normalising works on the text alone: /opt/limnara/bin/limnara leads to
  // /opt/limnara/share/limnara/pictures.
  if (!executable.empty())
    folders.push_back((executable.parent_path() / LIMNARA_PICTURES_FROM_EXECUTABLE).lexically_normal());
  if (*LIMNARA_DEFAULT_PICTURES_DIR) folders.emplace_back(LIMNARA_DEFAULT_PICTURES_DIR);
  return folders;
}

std::filesystem::path RunningExecutable() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // On failure the empty path makes the search skip the installed folder.
  return ec ? std::filesystem::path() : exe;
}

std::filesystem::path ProgramPicturesFolder() {
  const std::vector<std::filesystem::path> folders = ProgramPicturesSearchPath(RunningExecutable());
  for (const std::filesystem::path& folder : folders)
    if (HoldsPictures(folder)) return folder;
  // Returning a folder that failed the probe still gives callers a path to try.
  return folders.empty() ? std::filesystem::path() : folders.front();
}

std::string MissingProgramPicturesMessage() {
  const std::vector<std::filesystem::path> folders = ProgramPicturesSearchPath(RunningExecutable());
  std::string looked;
  for (const std::filesystem::path& folder : folders) {
    // This is the same probe ProgramPicturesFolder uses, so the message is empty exactly when that
    // search succeeds.
    if (HoldsPictures(folder)) return {};
    if (!looked.empty()) looked += " and in ";
    looked += folder.string();
  }
  if (looked.empty()) looked = "no folder (the program's own location is unknown)";
  return "Limnara cannot find its pictures (brushes, papers, textures and frames). It looked in " + looked +
         ". The effects go on with plain grey stand-ins. Reinstall Limnara, or set LIMNARA_PICTURES to the "
         "folder that holds them.";
}

bool ProgramPictureExists(const ProgramPictureInfo& info) {
  std::error_code ec;
  return std::filesystem::is_regular_file(ProgramPicturesFolder() / info.fileName, ec);
}

Bitmap LoadProgramPicture(const ProgramPictureInfo& info) {
  Bitmap bmp = ReadPicture(ProgramPicturesFolder() / info.fileName);
  // The file's own format may differ; converting lets callers rely on four bytes a pixel with
  // alpha and three without.
  bmp.SetPixelFormat(info.alpha ? PixelFormat::pf32bit : PixelFormat::pf24bit);
  return bmp;
}

namespace {

// Light grey with a faint diagonal grain, or for brushes a black disc in the alpha channel.
Bitmap StandIn(const ProgramPictureInfo& info) {
  Bitmap bmp(info.width, info.height, info.alpha ? PixelFormat::pf32bit : PixelFormat::pf24bit);
  const int bpp = bmp.BytesPerPixel();
  const double cx = info.width / 2.0, cy = info.height / 2.0;
  for (int y = 0; y < info.height; ++y) {
    std::uint8_t* row = bmp.ScanLine(y);
    for (int x = 0; x < info.width; ++x) {
      std::uint8_t* p = row + x * bpp;
      if (info.alpha) {
        // Measured from pixel centres and scaled to half the size, so a brush that is not square
        // gets an ellipse touching its sides.
        const double dx = (x + 0.5 - cx) / cx, dy = (y + 0.5 - cy) / cy;
        p[0] = p[1] = p[2] = 0;
        p[3] = dx * dx + dy * dy <= 1.0 ? 255 : 0;
      } else {
        // The grain runs from 180 to 228 in steps of 8.
        p[0] = p[1] = p[2] = static_cast<std::uint8_t>(180 + ((x + y) % 7) * 8);
      }
    }
  }
  return bmp;
}

}  // namespace

Bitmap LoadProgramPictureOrStandIn(const ProgramPictureInfo& info, bool& found) {
  found = false;
  if (ProgramPictureExists(info)) {
    try {
      Bitmap bmp = LoadProgramPicture(info);
      found = true;
      return bmp;
    } catch (const PictureError&) {
    }
  }
  return StandIn(info);
}

}  // namespace limnara
