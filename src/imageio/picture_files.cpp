/*
 * Stands between picture files on disk and bitmaps in memory: it tells a format by the first
 * bytes, passes the data to that format's decoder, and saves encoded pictures. Reading runs from
 * ReadWholeFile through detection to a decoder, and the ReadPicture functions add the file's name
 * to a decoding error on its way out. The picture writers encode first and then go through
 * WriteFileAtomically, while WriteJpegDensity changes a few bytes in place. The size and memory
 * checks work from a header's numbers, so that a decoder can refuse a picture before allocating
 * it.
 */
#include "imageio/picture_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>
#include <system_error>

#include "imageio/picture_format_support.h"

namespace limnara {

namespace {

// Zero means that nothing is assumed and the system is asked. Atomic, because one thread may set
// it while another is decoding.
std::atomic<std::int64_t> assumedMachineMemory{0};

std::int64_t MachineMemory() {
  const std::int64_t assumed = assumedMachineMemory.load();
  if (assumed > 0) return assumed;
  const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGE_SIZE);
  // A system that will not say is taken for a small one.
  if (pages <= 0 || pageSize <= 0) return std::int64_t{4} << 30;
  // Widened before multiplying, since long may have only 32 bits: 1,048,576 pages of 4096 bytes
  // are already 4 GB.
  return static_cast<std::int64_t>(pages) * pageSize;
}

}  // namespace

// The program's largest moments hold some eight copies of a picture (source, result, the undo
// step being made, an effect's own pictures); those should stay within a third of the
// machine's memory, which gives one picture a 24th: 1 GB of 24, some 60 megapixels of 4 GB.
std::int64_t PictureMemoryLimit() { return MachineMemory() / 24; }

// A negative figure becomes 0, which goes back to asking the system.
void AssumeMachineMemory(std::int64_t bytes) { assumedMachineMemory.store(std::max<std::int64_t>(bytes, 0)); }

// Keeps the two halves beside the joined sentence, so that NamingFile can later put a file name
// between them.
PictureError::PictureError(const std::string& subject, const std::string& predicate)
    : PictureError(subject + " " + predicate, subject, predicate) {}

// For an error whose wording without a file name is not simply subject and predicate joined.
PictureError::PictureError(const std::string& unnamed, const std::string& subject, const std::string& predicate)
    : std::runtime_error(unnamed), subject_(subject), predicate_(predicate) {}

// Turns "The JPEG file" and "is empty." into: The JPEG file "a.jpg" is empty. An error without a
// subject has no place for the name and comes back unchanged.
PictureError PictureError::NamingFile(const std::filesystem::path& file) const {
  if (subject_.empty()) return *this;
  PictureError named(subject_ + " " + picture_formats::Quoted(file) + " " + predicate_);
  return named;
}

namespace picture_formats {

std::string Quoted(const std::filesystem::path& file) { return "\"" + file.string() + "\""; }

std::string SizeText(std::int64_t width, std::int64_t height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

// Every reader calls this before it allocates anything the size of the picture.
void CheckPictureSize(std::int64_t width, std::int64_t height, const char* kind) {
  if (width <= 0 || height <= 0)
    throw PictureError(std::string("The ") + kind + " file", "has no pixels (" + SizeText(width, height) + ").");
  // The 64-bit sides are compared with the limits first; the casts to int are reached only by
  // values that passed.
  if (width > kMaxPictureSide || height > kMaxPictureRows ||
      !Bitmap::SizeAllowed(static_cast<int>(width), static_cast<int>(height)))
    throw PictureError(std::string("The ") + kind + " picture",
                       "is too large (" + SizeText(width, height) + " pixels; at most " +
                           std::to_string(kMaxPictureSide) + " pixels wide and " + std::to_string(kMaxPictureRows) +
                           " high).");
}

// Any file may hold a picture of up to a megapixel, however small the file: headers alone
// take a few hundred bytes, and a picture of this size costs a few megabytes at most.
constexpr std::int64_t kPixelsAnyFileMayHold = std::int64_t{1} << 20;

void CheckPixelsFitFile(std::int64_t pixels, std::size_t fileBytes, double maxPixelsPerByte, const char* kind) {
  // The larger of the two allowances counts. At 1024 pixels a byte, a file of 1,000 bytes would
  // earn 1,024,000 pixels and so gets the flat 1,048,576, while one of 10,000 bytes may claim
  // 10,240,000.
  const double limit = std::max(static_cast<double>(kPixelsAnyFileMayHold),
                                static_cast<double>(fileBytes) * maxPixelsPerByte);
  if (static_cast<double>(pixels) <= limit) return;
  throw PictureError(std::string("The ") + kind + " file",
                     "cannot be read: its " + std::to_string(fileBytes) + " bytes are too few for the " +
                         std::to_string(pixels) + " pixels its header claims.");
}

namespace {

// Decimal units, with a decimal place only where it tells something: 1,500,000,000 gives "1.5 GB",
// 25,000,000 gives "25 MB" and 3,200,000 gives "3.2 MB".
std::string MemoryText(std::int64_t bytes) {
  char text[32];
  if (bytes >= 1'000'000'000)
    std::snprintf(text, sizeof text, "%.1f GB", static_cast<double>(bytes) / 1e9);
  else if (bytes >= 10'000'000)
    std::snprintf(text, sizeof text, "%.0f MB", static_cast<double>(bytes) / 1e6);
  else
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
  return text;
}

}  // namespace

void CheckPictureFitsMemory(std::int64_t width, std::int64_t height, const char* kind) {
  // Counted at three bytes a pixel. With 4 GB of memory the limit is 178,956,970 bytes, so
  // 59,652,323 pixels still pass. The sides should have been through CheckPictureSize before,
  // which keeps this product small.
  const std::int64_t bytes = width * height * 3;
  const std::int64_t limit = PictureMemoryLimit();
  if (bytes <= limit) return;
  throw PictureError(std::string("The ") + kind + " picture",
                     "is too large for this computer's memory: its " + SizeText(width, height) + " pixels take " +
                         MemoryText(bytes) + ", and one picture may take at most " + MemoryText(limit) +
                         " here.");
}

void CheckWritable(const Bitmap& bmp, const char* kind) {
  if (bmp.Empty())
    throw PictureError(std::string("An empty picture cannot be saved as ") + kind + ".");
}

// A picture that is not 32-bit goes straight back. Otherwise the result starts with undefined
// pixels, and the loop has to fill each of its rows.
Bitmap FlattenOntoWhite(Bitmap bmp) {
  if (bmp.Format() != PixelFormat::pf32bit) return bmp;
  Bitmap out = Bitmap::ForOverwrite(bmp.Width(), bmp.Height());
  for (int y = 0; y < bmp.Height(); ++y) PutOntoWhite<false>(bmp.ScanLine(y), out.ScanLine(y), bmp.Width());
  return out;
}

}  // namespace picture_formats

using namespace picture_formats;

// Goes by the signature alone, not by the file's name. Each size test comes before the bytes it
// guards, so empty or very short data is Unknown. The second byte differs in all four signatures,
// so no data fits two of them and the order of the tests does not matter.
PictureKind DetectPictureKind(const std::uint8_t* data, std::size_t size) {
  if (size >= 2 && data[0] == 'B' && data[1] == 'M') return PictureKind::Bmp;
  if (size >= 3 && data[0] == 'G' && data[1] == 'I' && data[2] == 'F') return PictureKind::Gif;
  if (size >= 4 && data[1] == 'P' && data[2] == 'N' && data[3] == 'G') return PictureKind::Png;
  if (size >= 2 && data[0] == 0xFF && data[1] == 0xD8) return PictureKind::Jpeg;
  return PictureKind::Unknown;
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
  // The first text is what a caller with bare bytes sees; once NamingFile has run, the other two
  // make the sentence around the file's name.
  throw PictureError("Unrecognized file format!", "The file",
                     "is not a picture that Limnara can read (BMP, GIF, JPEG or PNG).");
}

Bitmap DecodePicture(const std::vector<std::uint8_t>& bytes) { return DecodePicture(bytes.data(), bytes.size()); }

Bitmap ReadPicture(const std::filesystem::path& file) {
  // Outside the try block, because errors from reading already carry the file's name.
  const std::vector<std::uint8_t> bytes = ReadWholeFile(file);
  try {
    return DecodePicture(bytes);
  } catch (const PictureError& e) {
    throw e.NamingFile(file);
  }
}

// PNG data goes to a decoder of its own. The rest, unrecognised data included, takes the general
// path, which throws for an unknown kind, and is then flattened if it came out as 32-bit.
Bitmap DecodePicture24(const std::uint8_t* data, std::size_t size) {
  if (DetectPictureKind(data, size) == PictureKind::Png) return DecodePng24(data, size);
  return FlattenOntoWhite(DecodePicture(data, size));
}

Bitmap ReadPicture24(const std::filesystem::path& file) {
  const std::vector<std::uint8_t> bytes = ReadWholeFile(file);
  try {
    return DecodePicture24(bytes.data(), bytes.size());
  } catch (const PictureError& e) {
    throw e.NamingFile(file);
  }
}

Bitmap DecodePicture24(const std::vector<std::uint8_t>& bytes) { return DecodePicture24(bytes.data(), bytes.size()); }

// The encoding is complete before the file is touched, so a picture that fails to encode leaves an
// existing file as it was. WritePng and WriteBmp work the same way.
void WriteJpeg(const std::filesystem::path& file, const Bitmap& bmp, int quality) {
  WriteFileAtomically(file, EncodeJpeg(bmp, quality));
}

void WritePng(const std::filesystem::path& file, const Bitmap& bmp, int compressionLevel) {
  WriteFileAtomically(file, EncodePng(bmp, compressionLevel));
}

void WriteBmp(const std::filesystem::path& file, const Bitmap& bmp) { WriteFileAtomically(file, EncodeBmp(bmp)); }

namespace {

std::string ErrnoText(int error) { return std::system_category().message(error); }

// Owns one open descriptor and closes it when it goes out of scope, also when an exception passes.
// It can be moved but not copied, and -1 marks one that has nothing left to close.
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
    // The descriptor is given up even if close fails: its number may already belong to a file
    // opened by another thread, so the destructor must not close it again. The caller can still
    // read errno.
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
  // Takes ownership before the folder test, so that the throw below closes the descriptor. The
  // test is needed because a folder can be opened for reading without an error.
  FileDescriptor result(fd);
  struct stat st{};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode))
    throw PictureError("Cannot open " + Quoted(file) + ": it is a folder.");
  return result;
}

// One write may take only part of the data: if 4 of 10 bytes go out, the next round offers the
// other 6. After false, errno holds the reason.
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
  // Reads at explicit offsets, so the descriptor's own position stays put. A read error ends the
  // loop just as the end of the file does, and the caller sees a shorter prefix.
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
// Counted from the identifier: its name fills bytes 0 to 4, the version 5 and 6, the density unit
// 7, the horizontal density 8 and 9, the vertical 10 and 11.
constexpr std::size_t kDensityFieldsEnd = 12;

// Position of "JFIF\0" whose density fields lie inside the file, or -1.
int FindJfif(const std::uint8_t* head, std::size_t size) {
  static constexpr std::uint8_t kId[5] = {'J', 'F', 'I', 'F', 0};
  const std::size_t searchEnd = std::min(size, kDensitySearchBytes);
  for (std::size_t j = 0; j + 5 <= searchEnd; ++j) {
    if (std::memcmp(head + j, kId, 5) != 0) continue;
    // Only the first match counts. It starts at byte 45 at the latest, so its fields end by byte
    // 57, within the 62 bytes the callers read.
    return j + kDensityFieldsEnd <= size ? static_cast<int>(j) : -1;
  }
  return -1;
}

// Tested against the size the system reports and again against the bytes actually read.
constexpr std::uint64_t kMaxFileBytes = std::uint64_t{2} << 30;

// A temporary file is named "." + the target's name (its first 200 bytes) + ".limnara-tmp" +
// process id + "-" + counter: a name no other program makes, so that a clean-up never takes
// a file of someone else's.
constexpr std::string_view kTempMark = ".limnara-tmp";
// Keeps the whole name short: 1 + 200 + 12 bytes of stem, a process id and a counter of up to 10
// digits each and the dash make at most 234.
constexpr std::size_t kTempNameBytes = 200;

// Used both to make a name and to recognise one, so the two cannot drift apart. Long targets that
// share their first 200 bytes share a stem too.
std::string TemporaryStem(std::string_view target) {
  std::string stem = ".";
  stem.append(target.substr(0, kTempNameBytes)).append(kTempMark);
  return stem;
}

// Eighteen digits fit a 64-bit long, so the conversion that follows does not overflow there. Empty
// text needs its own test, because all_of accepts it.
bool AllDigits(std::string_view text) {
  return !text.empty() && text.size() <= 18 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// For the target "a.jpg", the name ".a.jpg.limnara-tmp123-4" leaves the tail "123-4" and gives
// 123. Zero means that the name is not one of this target's temporary files.
long TemporaryFileOwner(std::string_view name, std::string_view target) {
  if (target.empty()) return 0;
  const std::string stem = TemporaryStem(target);
  if (name.substr(0, stem.size()) != stem) return 0;
  const std::string_view tail = name.substr(stem.size());
  const std::size_t dash = tail.find('-');
  if (dash == std::string_view::npos || !AllDigits(tail.substr(0, dash)) || !AllDigits(tail.substr(dash + 1)))
    return 0;
  const long pid = std::strtol(std::string(tail.substr(0, dash)).c_str(), nullptr, 10);
  // The range matters to the caller, which casts the number to pid_t and hands it to kill, where
  // zero and negative numbers stand for groups of processes.
  return pid > 0 && pid <= std::numeric_limits<pid_t>::max() ? pid : 0;
}

// Cleaning up is a courtesy to the save that follows: a folder that cannot be listed or a file
// that cannot be removed is passed over silently.
void RemoveDeadTemporaryFiles(const std::filesystem::path& folder, std::string_view target) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  const long self = ::getpid();
  while (const dirent* entry = ::readdir(dir)) {
    const long pid = TemporaryFileOwner(entry->d_name, target);
    // A save of this process may be under way in another thread; a process that exists, or
    // that belongs to someone else (EPERM), may still be writing its file.
    if (pid == 0 || pid == self) continue;
    // Signal 0 delivers nothing and only asks whether the process exists; ESRCH is the one answer
    // that lets the file go.
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    struct stat st{};
    // Looks at the entry itself rather than at what a link points to, and leaves alone whatever is
    // not a regular file.
    if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    ::unlinkat(::dirfd(dir), entry->d_name, 0);
  }
  ::closedir(dir);
}

// Writes the bytes to a temporary file and renames it over the target as the last step, so the
// target's name leads to either the old content or the whole new one. A failure on the way removes
// the temporary file and throws.
void WriteFileAtomically(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
  const std::string name = file.filename().string();
  if (name.empty() || name == "." || name == "..")
    throw PictureError("Cannot write " + Quoted(file) + ": no file name.");
  // The temporary file goes into the target's own folder, because rename cannot cross file
  // systems. A bare file name has no parent path and means the current folder.
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  // A process killed in the middle of a save left its temporary file behind for good.
  RemoveDeadTemporaryFiles(folder, name);
  // Shared by the threads of this process, so that simultaneous saves of one target get different
  // names.
  static std::atomic<unsigned> counter{0};
  // Stays within the usual 255-byte limit of a file name.
  const std::string stem = TemporaryStem(name) + std::to_string(::getpid()) + "-";
  std::filesystem::path temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = folder / (stem + std::to_string(counter++));
    // O_EXCL makes an existing name an error instead of opening that file. A leftover from an
    // earlier process with the same id therefore costs one attempt, and the next number is tried.
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) break;
  }
  if (fd < 0) throw PictureError("Cannot write " + Quoted(file) + ": " + ErrnoText(errno) + ".");
  FileDescriptor out(fd);
  // The error arrives by value, since closing and unlinking may change errno. After a failed close
  // or rename the descriptor is already given up, hence the test.
  auto fail = [&](int error) {
    if (out.Get() >= 0) out.Close();
    ::unlink(temp.c_str());
    throw PictureError("Cannot write " + Quoted(file) + ": " + ErrnoText(error) + ".");
  };
  // A replaced file keeps its permissions.
  struct stat st{};
  if (::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::fchmod(fd, st.st_mode & 07777);
  if (!WriteAll(fd, bytes.data(), bytes.size())) fail(errno);
  // The data must reach the disk before the rename, or a crash could leave the target's name on an
  // incomplete file.
  if (::fsync(fd) != 0) fail(errno);
  // Some file systems report a failed write only here, while the old file can still be kept.
  if (out.Close() != 0) fail(errno);
  if (::rename(temp.c_str(), file.c_str()) != 0) fail(errno);
}

std::vector<std::uint8_t> ReadWholeFile(const std::filesystem::path& file) {
  FileDescriptor in = OpenExisting(file, O_RDONLY);
  std::vector<std::uint8_t> bytes;
  struct stat st{};
  // The reported size only spares reallocations and refuses a huge file early. The loop below
  // reads until the end, as a file may grow meanwhile or report no size at all.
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

// The horizontal density, high byte first: 0x01 0x2C is 300. A file without the fields, or with a
// value under 72 such as a bare 1, counts as 300; values above 2400 are cut to that.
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

// Overwrites five bytes in place: unit 1, dots per inch, then the same density across and down.
// For 300 they are 1, 0x01, 0x2C, 0x01, 0x2C. A file without the fields is left unchanged and no
// error is raised.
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
    // The unit lies 7 bytes into the identifier. FindJfif made sure that all five bytes are inside
    // the file, so this does not lengthen it.
    const ssize_t w = ::pwrite(io.Get(), fields + done, sizeof fields - done, static_cast<off_t>(j + 7 + done));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) throw PictureError("Cannot write " + Quoted(file) + ": " + ErrnoText(errno) + ".");
    done += static_cast<std::size_t>(w);
  }
  if (io.Close() != 0) throw PictureError("Cannot write " + Quoted(file) + ": " + ErrnoText(errno) + ".");
}

}  // namespace limnara
