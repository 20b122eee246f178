#pragma once
// A folder on a small file system of its own that can be filled to the last byte: what a save
// meets on a full disk. Mounting it takes the right to mount (root, as the checks run);
// without that right Mounted() is false and a test that needs the full disk is skipped.
#include <sys/mount.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <cerrno>

namespace limnara::testing {

class FullDisk {
 public:
  FullDisk() {
    mounted_ = dir_.isValid() && ::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs",
                                         MS_NOSUID | MS_NODEV, "size=64k,mode=0700") == 0;
  }
  ~FullDisk() {
    if (mounted_) ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
  }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;

  bool Mounted() const { return mounted_; }
  QString Path(const QString& name) const { return QDir(dir_.path()).filePath(name); }
  // Writes a file of its own until the disk takes no more.
  void Fill() const {
    QFile filler(Path(QStringLiteral("filler")));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return;
    const QByteArray block(4096, 'x');
    while (filler.write(block) > 0) {
    }
  }
  QStringList Files() const { return QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden | QDir::System); }

 private:
  QTemporaryDir dir_;
  bool mounted_ = false;
};

}  // namespace limnara::testing
