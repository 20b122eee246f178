// The one writer of the program's files: on a full disk the old file stays byte for byte, the
// failure names the file and its cause, and no temporary file is left behind.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <stdexcept>

#include "platform/file_saving.h"
#include "support/full_disk.h"

namespace limnara {
namespace {

QByteArray Contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

TEST(FileSaving, AFullDiskKeepsTheOldFileAndSaysWhy) {
  const testing::FullDisk disk;
  if (!disk.Mounted()) GTEST_SKIP() << "no right to mount a small file system here";
  const QString path = disk.Path(QStringLiteral("notes.txt"));
  const QByteArray old(323, 'o');
  SaveFileBytes(path, old);
  disk.Fill();
  // A few hundred bytes, as a settings file: they fit the write buffer of a buffered writer,
  // so only its flush would see the disk full.
  try {
    SaveFileBytes(path, QByteArray(400, 'n'));
    ADD_FAILURE() << "the save reported success on a full disk";
  } catch (const std::runtime_error& e) {
    const QString message = QString::fromStdString(e.what());
    EXPECT_TRUE(message.contains(path)) << e.what();
    EXPECT_TRUE(message.contains(QStringLiteral("No space left on device"))) << e.what();
  }
  EXPECT_EQ(Contents(path), old);
  EXPECT_EQ(disk.Files(), (QStringList{"filler", "notes.txt"}));
}

TEST(FileSaving, ALinkStaysAndTheFileItPointsAtIsReplaced) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString target = dir.filePath(QStringLiteral("kept/Limnara.ini"));
  const QString link = dir.filePath(QStringLiteral("Limnara.ini"));
  ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("kept"))));
  SaveFileBytes(target, "old\r\n");
  ASSERT_TRUE(QFile::link(target, link));
  SaveFileBytes(link, "new\r\n");
  EXPECT_EQ(QFileInfo(link).symLinkTarget(), target);
  EXPECT_EQ(Contents(target), "new\r\n");
}

}  // namespace
}  // namespace limnara
