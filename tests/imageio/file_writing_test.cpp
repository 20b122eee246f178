// Files on disk: the writers, the replace-by-rename, and the JFIF density fields.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "imageio/picture_files.h"
#include "picture_test_helpers.h"

namespace limnara {
namespace {

namespace fs = std::filesystem;
using fixtures::Bytes;

// Replaces whatever the file held. Binary mode keeps the bytes as given, and the stream is closed
// on return, so the next step reads the complete file.
void PutFile(const fs::path& file, const Bytes& bytes) {
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Names in the folder, so that a left-behind temporary shows.
std::vector<std::string> Listing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  // A directory iterator gives names in no set order, so they are sorted to be comparable with a
  // fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(FileWriting, EachWriterReplacesAnExistingFileAndKeepsItsPermissions) {
  const fs::path dir = fixtures::TestFolder();
  const Bitmap pic = fixtures::PatternPicture(6, 5);
  using Writer = void (*)(const fs::path&, const Bitmap&);
  // The lambdas give all three writers one signature, so one loop can run them.
  const std::pair<const char*, Writer> writers[] = {
      {"a.bmp", [](const fs::path& f, const Bitmap& b) { WriteBmp(f, b); }},
      {"a.png", [](const fs::path& f, const Bitmap& b) { WritePng(f, b); }},
      {"a.jpg", [](const fs::path& f, const Bitmap& b) { WriteJpeg(f, b); }},
  };
  for (const auto& [name, write] : writers) {
    const fs::path file = dir / name;
    // The junk stands for an older file. If any of it survived the write, the byte comparisons
    // after the loop would show it.
    PutFile(file, Bytes(1000, 'x'));
    ::chmod(file.c_str(), 0640);
    write(file, pic);
    const Bitmap back = ReadPicture24(file);
    EXPECT_EQ(back.Width(), 6) << name;
    EXPECT_EQ(back.Height(), 5) << name;
    struct stat st{};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask drops the file type bits from the mode. A file newly created under the usual umask
    // would get 0644, so 0640 shows that the old mode was carried over.
    EXPECT_EQ(st.st_mode & 0777, 0640u) << name;
  }
  EXPECT_EQ(Listing(dir), (std::vector<std::string>{"a.bmp", "a.jpg", "a.png"}));
  EXPECT_EQ(ReadWholeFile(dir / "a.bmp"), EncodeBmp(pic));
  EXPECT_EQ(ReadWholeFile(dir / "a.png"), EncodePng(pic));
}

// The id of a process that has ended (and been reaped), so that no process has it now.
pid_t DeadProcessId() {
  const pid_t child = ::fork();
  // The child leaves through _exit, which runs no exit handlers and flushes no buffers copied from
  // the test process. Until the parent has waited for it, the ended child would still hold its id.
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

TEST(FileWriting, ASaveRemovesItsOwnTemporariesOfDeadProcessesOnly) {
  const fs::path dir = fixtures::TestFolder();
  const std::string dead = std::to_string(DeadProcessId());
  // The parent of the test is a running process other than this one, so its id stands for a save
  // going on elsewhere.
  const std::string alive = std::to_string(::getppid());
  const std::string self = std::to_string(::getpid());
  // What a killed save of photo.jpg leaves behind, and what must stay.
  const std::string left = ".photo.jpg.limnara-tmp" + dead + "-0";
  const std::vector<std::string> kept = {
      ".photo.jpg.limnara-tmp" + alive + "-3",  // a save under way in another process
      ".photo.jpg.limnara-tmp" + self + "-7",   // or in another thread of this one
      ".other.jpg.limnara-tmp" + dead + "-0",   // another file's: its own save clears it
      "photo.jpg.limnara-tmp" + dead + "-0",    // not hidden: not ours
      ".photo.jpg.limnara-tmp" + dead + "-",    // no counter
      ".photo.jpg.limnara-tmp" + dead + "x-1",  // no process id
      // Other programs' hidden files, of the same shape as ours but for the mark.
      ".photo.jpg.tmp" + dead + "-0",
      ".notes.tmp" + dead + "-05",
      ".photo.jpg.bak" + dead + "-0",
      "notes.txt",
  };
  PutFile(dir / left, Bytes(10, 'x'));
  for (const std::string& name : kept) PutFile(dir / name, Bytes(10, 'x'));
  // A folder of that name is no file of ours either.
  const std::string folder = ".photo.jpg.limnara-tmp" + dead + "-1";
  // The name alone would pass as a dead process's temporary; only the check that it is a regular
  // file spares it.
  fs::create_directory(dir / folder);

  // The clearing happens as part of this save and goes by the target's name: a BMP written to
  // photo.jpg clears the temporaries of photo.jpg.
  WriteBmp(dir / "photo.jpg", fixtures::PatternPicture(3, 3));
  // The expected list leaves out the dead process's file, so it must be gone, and so must the
  // temporary of this save.
  std::vector<std::string> expected = kept;
  expected.push_back(folder);
  expected.push_back("photo.jpg");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Listing(dir), expected);
}

TEST(FileWriting, TemporaryNamesTellTheirProcess) {
  EXPECT_EQ(TemporaryFileOwner(".a.png.limnara-tmp1234-0", "a.png"), 1234);
  // The target's own name contains the mark and a number. The owner is the number after the last
  // mark, 42 and not 9.
  EXPECT_EQ(TemporaryFileOwner(".x.limnara-tmp9.limnara-tmp42-17", "x.limnara-tmp9"), 42);
  // With the dot and the mark, 250 characters would make 263, over the usual limit of 255 for a
  // file name. The temporary therefore carries just the first 200 characters of the target's name,
  // and must still be matched to it.
  const std::string longName(250, 'n');
  EXPECT_EQ(TemporaryFileOwner("." + longName.substr(0, 200) + ".limnara-tmp5-1", longName), 5);
  // Zero means that the name is no temporary of this target. The list covers a missing, zero,
  // signed or overflowing process id, a missing counter, a trailing space, another mark, and
  // targets whose names merely resemble "a".
  for (const char* foreign :
       {"", ".", ".limnara-tmp1-1", ".a.limnara-tmp-1", ".a.limnara-tmp1-", ".a.limnara-tmp0-1",
        ".a.limnara-tmp+1-1", ".a.limnara-tmp1-1 ", ".a.limnara-tmp99999999999999999999-1", ".a.tmp1-1",
        ".b.limnara-tmp1-1", ".ab.limnara-tmp1-1"})
    EXPECT_EQ(TemporaryFileOwner(foreign, "a"), 0) << foreign;
  EXPECT_EQ(TemporaryFileOwner(".limnara-tmp1-1", ""), 0);
}

TEST(FileWriting, FailedWritesLeaveEverythingAsItWas) {
  const fs::path dir = fixtures::TestFolder();
  const Bitmap pic = fixtures::PatternPicture(4, 4);
  const Bytes original = {'k', 'e', 'e', 'p', 0, 1, 2};
  PutFile(dir / "old.png", original);
  fs::create_directory(dir / "folder.png");
  // A file inside keeps the folder from being empty, so a rename cannot put a picture in its
  // place.
  PutFile(dir / "folder.png" / "inside", original);

  struct Case {
    const char* name;
    fs::path target;
    Bitmap picture;
  };
  const Case cases[] = {
      {"MissingFolder", dir / "missing" / "x.png", pic},
      {"TargetIsAFolder", dir / "folder.png", pic},
      {"PathThroughAFile", dir / "old.png" / "x.png", pic},
      {"NothingToEncode", dir / "old.png", Bitmap()},
  };
  // The cases share one folder, and the checks follow each round of three writers, so a stray file
  // or changed byte is reported under the case that caused it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(WritePng(c.target, c.picture), PictureError);
    EXPECT_THROW(WriteBmp(c.target, c.picture), PictureError);
    EXPECT_THROW(WriteJpeg(c.target, c.picture), PictureError);
    EXPECT_EQ(ReadWholeFile(dir / "old.png"), original);
    EXPECT_EQ(ReadWholeFile(dir / "folder.png" / "inside"), original);
    EXPECT_EQ(Listing(dir), (std::vector<std::string>{"folder.png", "old.png"}));
    EXPECT_EQ(Listing(dir / "folder.png"), (std::vector<std::string>{"inside"}));
  }
}

TEST(FileWriting, ReadingMissingFilesAndFoldersFails) {
  const fs::path dir = fixtures::TestFolder();
  EXPECT_THROW(ReadWholeFile(dir / "none.jpg"), PictureError);
  EXPECT_THROW(ReadPicture(dir / "none.jpg"), PictureError);
  EXPECT_THROW(ReadWholeFile(dir), PictureError);
  EXPECT_THROW(ReadJpegDensity(dir / "none.jpg"), PictureError);
  EXPECT_THROW(WriteJpegDensity(dir / "none.jpg", 300), PictureError);
  EXPECT_THROW(WriteJpegDensity(dir, 300), PictureError);
  // A density write changes an existing file and must not create a missing one.
  EXPECT_FALSE(fs::exists(dir / "none.jpg"));
}

TEST(JpegDensity, SavedJpegCarriesUnitAndDensityInBytes13To17) {
  const fs::path file = fixtures::TestFolder() / "d.jpg";
  WriteJpeg(file, fixtures::PatternPicture(16, 16));
  const auto sizeBefore = fs::file_size(file);
  WriteJpegDensity(file, 300);
  const Bytes b = ReadWholeFile(file);
  EXPECT_EQ(b.size(), sizeBefore);
  // The identifier follows the start marker, the segment marker and the segment length, two bytes
  // each. Its five bytes include the closing zero.
  EXPECT_EQ(std::memcmp(b.data() + 6, "JFIF", 5), 0);
  // Unit 1 means dots per inch. The two densities follow, high byte first: 300 is 0x012C.
  EXPECT_EQ(b[13], 1);
  EXPECT_EQ(b[14], 0x01);
  EXPECT_EQ(b[15], 0x2C);
  EXPECT_EQ(b[16], 0x01);
  EXPECT_EQ(b[17], 0x2C);
  EXPECT_EQ(ReadJpegDensity(file), 300);
  EXPECT_EQ(ReadPicture(file).Width(), 16);
}

TEST(JpegDensity, WrittenValuesReadBackWithinTheLimits) {
  const fs::path file = fixtures::TestFolder() / "d.jpg";
  WriteJpeg(file, fixtures::PatternPicture(8, 8));
  struct Case {
    int written, read;
  };
  // Only the low 16 bits are stored: 70000 as 4464, 65586 as 50.
  const Case cases[] = {{72, 72},     {71, 300},     {0, 300},      {96, 96},     {2400, 2400},
                        {2401, 2400}, {65535, 2400}, {70000, 2400}, {65586, 300}};
  // A stored value under 72 reads as 300 and one over 2400 reads as 2400. So 65586, stored as 50,
  // gives 300, while 70000, stored as 4464, gives 2400.
  for (const Case& c : cases) {
    WriteJpegDensity(file, c.written);
    EXPECT_EQ(ReadJpegDensity(file), c.read) << c.written;
  }
  // The file still holds the last case, 65586, whose low 16 bits are the bytes 0 and 50.
  const Bytes b = ReadWholeFile(file);
  EXPECT_EQ(b[14], 0);
  EXPECT_EQ(b[15], 50);
}

// A made-up file holding "JFIF\0" at a given place, density fields after it.
Bytes FileWithIdentifierAt(std::size_t at, std::size_t length, int density) {
  Bytes b(length, 0xAA);
  std::memcpy(b.data() + at, "JFIF", 5);
  // The unit and the two densities end 12 bytes after the identifier's start. A shorter file gets
  // the identifier without them.
  if (at + 12 <= length) {
    b[at + 7] = 2;
    b[at + 8] = b[at + 10] = static_cast<std::uint8_t>(density >> 8);
    b[at + 9] = b[at + 11] = static_cast<std::uint8_t>(density);
  }
  return b;
}

// The five bytes of the identifier must end within the first fifty: a start at 45 ends exactly
// there and counts, a start at 46 does not.
TEST(JpegDensity, IdentifierMustLieInTheFirstFiftyBytes) {
  const fs::path dir = fixtures::TestFolder();
  struct Case {
    const char* name;
    Bytes bytes;
    int read;
    bool written;
  };
  // Every made-up header says unit 2 (dots per centimetre); the number counts as dots per inch.
  const Case cases[] = {
      {"AtZero", FileWithIdentifierAt(0, 64, 150), 150, true},
      {"LastFullFitInFifty", FileWithIdentifierAt(38, 64, 200), 200, true},
      {"EndsAtByteFifty", FileWithIdentifierAt(45, 64, 200), 200, true},
      {"EndsPastByteFifty", FileWithIdentifierAt(46, 64, 200), 300, false},
      {"FieldsPastTheEnd", FileWithIdentifierAt(0, 11, 0), 300, false},
      {"NoIdentifier", Bytes(80, 'J'), 300, false},
      {"Empty", Bytes{}, 300, false},
      {"Png", EncodePng(fixtures::PatternPicture(2, 2)), 300, false},
      {"Bmp", EncodeBmp(fixtures::PatternPicture(2, 2)), 300, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir / c.name;
    PutFile(file, c.bytes);
    // The density is read before the write below replaces it.
    EXPECT_EQ(ReadJpegDensity(file), c.read);
    // The two bytes of 0x1234 differ, so a swapped order would show.
    WriteJpegDensity(file, 0x1234);
    const Bytes after = ReadWholeFile(file);
    ASSERT_EQ(after.size(), c.bytes.size());
    if (!c.written) {
      // Without a usable identifier the write changes nothing and throws nothing.
      EXPECT_EQ(after, c.bytes);
      continue;
    }
    const std::size_t j = static_cast<std::size_t>(std::search(after.begin(), after.end(), "JFIF", "JFIF" + 5) -
                                                   after.begin());
    // Just five bytes may change: the unit, from 2 to 1, and both densities. The version bytes
    // between identifier and unit keep their filler.
    Bytes expected = c.bytes;
    expected[j + 7] = 1;
    expected[j + 8] = expected[j + 10] = 0x12;
    expected[j + 9] = expected[j + 11] = 0x34;
    EXPECT_EQ(after, expected);
  }
}

}  // namespace
}  // namespace limnara
