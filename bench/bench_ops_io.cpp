// Picture files and history snapshots for the benchmark: what opening, saving, undoing and
// every undoable step cost on a large photograph.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "bench_ops.h"
#include "imageio/picture_files.h"

namespace limnara::bench {

namespace {

// One file or snapshot per source picture, made by the first repeat and reused by the others,
// so that from the second repeat on only the reading is timed.
struct Prepared {
  const std::uint8_t* bits = nullptr;
  int width = 0, height = 0;
  bool Matches(const Bitmap& src) const { return bits == src.Bits() && width == src.Width() && height == src.Height(); }
  void Remember(const Bitmap& src) {
    bits = src.Bits();
    width = src.Width();
    height = src.Height();
  }
};

std::filesystem::path TempFile(const char* name) {
  return std::filesystem::temp_directory_path() / ("limnara-bench-" + std::to_string(::getpid()) + "-" + name);
}

// Removes the benchmark's files when the program ends.
struct TempFiles {
  ~TempFiles() {
    std::error_code ignored;
    std::filesystem::remove(TempFile("open.jpg"), ignored);
    std::filesystem::remove(TempFile("save.jpg"), ignored);
  }
};
TempFiles tempFiles;

// The save command's JPEG: quality 95, the density in the JFIF header, a temporary file and a
// rename.
void SaveLikeTheSaveCommand(const std::filesystem::path& file, const Bitmap& bmp, int dpi) {
  std::vector<std::uint8_t> bytes = EncodeJpeg(bmp, kJpegQuality);
  static constexpr std::uint8_t kId[5] = {'J', 'F', 'I', 'F', 0};
  for (std::size_t j = 0; j + 12 <= std::min<std::size_t>(bytes.size(), 50); ++j) {
    if (std::memcmp(bytes.data() + j, kId, 5) != 0) continue;
    bytes[j + 7] = 1;
    bytes[j + 8] = bytes[j + 10] = static_cast<std::uint8_t>(dpi >> 8);
    bytes[j + 9] = bytes[j + 11] = static_cast<std::uint8_t>(dpi);
    break;
  }
  WriteFileAtomically(file, bytes);
}

}  // namespace

std::string& InputFile() {
  static std::string file;
  return file;
}

void AddIoOps(OperationTable& ops) {
  // The file named with --in, read and decoded as it stands (whatever --megapixels says):
  // what opening a photograph costs in its own format.
  ops["ReadFile"] = [](EffectContext&, const Bitmap&, Bitmap& dst, const std::vector<double>&) {
    dst = ReadPicture(InputFile());
  };
  // One undoable step: the picture as a JPEG at quality 95 in memory, encoded in bands.
  ops["SnapshotJpeg"] = [](EffectContext&, const Bitmap& src, Bitmap& dst, const std::vector<double>&) {
    const std::vector<std::uint8_t> snapshot = EncodeJpegInBands(src, kJpegQuality);
    if (snapshot.empty()) throw PictureError("empty snapshot");
    if (dst.Width() != src.Width() || dst.Height() != src.Height()) dst = src;
  };
  // Undo or redo: a snapshot decoded (the first repeat also takes the snapshot).
  ops["RestoreSnapshot"] = [](EffectContext&, const Bitmap& src, Bitmap& dst, const std::vector<double>&) {
    static Prepared prepared;
    static std::vector<std::uint8_t> snapshot;
    if (!prepared.Matches(src)) {
      snapshot = EncodeJpegInBands(src, kJpegQuality);
      prepared.Remember(src);
    }
    dst = DecodeJpeg(snapshot.data(), snapshot.size());
  };
  // --args dpi (300 by default).
  ops["SaveJpeg"] = [](EffectContext&, const Bitmap& src, Bitmap& dst, const std::vector<double>& args) {
    SaveLikeTheSaveCommand(TempFile("save.jpg"), src, Arg(args, 0, 300));
    if (dst.Width() != src.Width() || dst.Height() != src.Height()) dst = src;
  };
  // The open command's reading: the density, then the picture (the first repeat also writes
  // the file).
  ops["OpenJpeg"] = [](EffectContext&, const Bitmap& src, Bitmap& dst, const std::vector<double>&) {
    static Prepared prepared;
    const std::filesystem::path file = TempFile("open.jpg");
    if (!prepared.Matches(src)) {
      SaveLikeTheSaveCommand(file, src, 300);
      prepared.Remember(src);
    }
    if (ReadJpegDensity(file) <= 0) throw PictureError("no density");
    dst = ReadPicture24(file);
  };
}

}  // namespace limnara::bench
