#pragma once
// Reading and writing picture files: BMP, JPEG, PNG and GIF (first frame) in, JPEG, PNG and
// BMP out. Readers check every size before they allocate and throw PictureError with a
// message a person can read; writers go through a temporary file and a rename, so a failed
// save never destroys an existing file.
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/bitmap.h"

namespace limnara {

class PictureError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  // What is wrong with a picture, said of it: subject "The BMP file", predicate "is truncated."
  // Read from a file, the file's name goes behind the subject: The BMP file "a.bmp" is ...
  PictureError(const std::string& subject, const std::string& predicate);
  // With a text of its own where no file is named ("Unrecognized file format!").
  PictureError(const std::string& unnamed, const std::string& subject, const std::string& predicate);
  // The same error naming the file it came from; one that names its file already, or that
  // says nothing of a picture, stays as it is.
  PictureError NamingFile(const std::filesystem::path& file) const;

 private:
  std::string subject_, predicate_;
};

// The most memory one picture may take (its 24-bit pixels): a share of the machine's memory,
// since the program holds several copies of a picture at once (source, result, the undo step
// being made, an effect's own pictures). Every reader refuses a larger picture with a message
// that gives its size.
std::int64_t PictureMemoryLimit();
// Readers then judge as on a machine with this much memory; 0 goes back to the real one.
void AssumeMachineMemory(std::int64_t bytes);

enum class PictureKind { Unknown, Bmp, Gif, Png, Jpeg };

// Recognises a picture by its first bytes: "BM", "GIF", "PNG" at offset 1, or FF D8.
PictureKind DetectPictureKind(const std::uint8_t* data, std::size_t size);

// 24-bit result, except a PNG with an alpha channel or a BMP with alpha, which give 32 bits
// with straight alpha. JPEG pictures come upright by their camera's orientation tag. Errors
// read from a file name the file.
Bitmap ReadPicture(const std::filesystem::path& file);
Bitmap DecodePicture(const std::uint8_t* data, std::size_t size);
Bitmap DecodePicture(const std::vector<std::uint8_t>& bytes);
// As above, then composited onto white and turned into 24 bits.
Bitmap ReadPicture24(const std::filesystem::path& file);
Bitmap DecodePicture24(const std::uint8_t* data, std::size_t size);
Bitmap DecodePicture24(const std::vector<std::uint8_t>& bytes);

Bitmap DecodeJpeg(const std::uint8_t* data, std::size_t size);
Bitmap DecodePng(const std::uint8_t* data, std::size_t size);
Bitmap DecodeBmp(const std::uint8_t* data, std::size_t size);
Bitmap DecodeGif(const std::uint8_t* data, std::size_t size);

constexpr int kJpegQuality = 95;

std::vector<std::uint8_t> EncodeJpeg(const Bitmap& bmp, int quality = kJpegQuality);
// Rows first to last - 1 alone, as a JPEG of their own, with EncodeJpeg's settings.
std::vector<std::uint8_t> EncodeJpegRows(const Bitmap& bmp, int quality, int first, int last);
// The same picture as EncodeJpeg's once decoded, pixel for pixel, encoded in bands of rows on
// every core and joined by restart markers into one baseline JPEG (so its bytes differ).
// stripRows (a multiple of 16) sets the bands' height; 0 chooses it from the picture. With
// onCallingThread the bands are encoded one after another on the calling thread and the pool
// stays free for others (the bytes are the same).
std::vector<std::uint8_t> EncodeJpegInBands(const Bitmap& bmp, int quality = kJpegQuality, int stripRows = 0,
                                            bool onCallingThread = false);
// The bands' height that EncodeJpegInBands chooses for a picture this high with the pool as it
// is now; 0 where it encodes the picture whole.
int DefaultJpegBandRows(int height);
// PNG of 8-bit red, green, blue and alpha; a 24-bit picture is written fully opaque.
std::vector<std::uint8_t> EncodePng(const Bitmap& bmp, int compressionLevel = 3);
std::vector<std::uint8_t> EncodeBmp(const Bitmap& bmp);

void WriteJpeg(const std::filesystem::path& file, const Bitmap& bmp, int quality = kJpegQuality);
void WritePng(const std::filesystem::path& file, const Bitmap& bmp, int compressionLevel = 3);
void WriteBmp(const std::filesystem::path& file, const Bitmap& bmp);

// Writes bytes through a temporary file beside the target and a rename.
void WriteFileAtomically(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> ReadWholeFile(const std::filesystem::path& file);
// The process id in the name of a temporary file that WriteFileAtomically makes for the
// target file name, 0 for any other name.
long TemporaryFileOwner(std::string_view name, std::string_view target);
// Removes the temporary files of the target in the folder whose process no longer exists.
void RemoveDeadTemporaryFiles(const std::filesystem::path& folder, std::string_view target);

// The JFIF density in dots per inch: 300 without a JFIF header in the first 50 bytes,
// X densities below 72 count as 300, the result is kept within 72 to 2400.
int ReadJpegDensity(const std::filesystem::path& file);
// Writes unit 1 and the density into the JFIF header found in the first 50 bytes; leaves the
// file unchanged without one. The file's length never changes.
void WriteJpegDensity(const std::filesystem::path& file, int dpi);

}  // namespace limnara

namespace limnara {
// Writes by the file's extension: ".jpg"/".jpeg" JPEG, ".png" PNG, anything else BMP.
void WritePictureByExtension(const std::filesystem::path& file, const Bitmap& bmp);
}  // namespace limnara
