#include "platform/file_saving.h"

#include <QFile>
#include <QFileInfo>
#include <cstdint>
#include <vector>

#include "imageio/picture_files.h"

namespace limnara {

void SaveFileBytes(const QString& fileName, const QByteArray& bytes) {
  QString target = fileName;
  // Settings kept under version control are often links into another folder.
  const QFileInfo info(fileName);
  if (info.isSymLink() && !info.canonicalFilePath().isEmpty()) target = info.canonicalFilePath();
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
  WriteFileAtomically(QFile::encodeName(target).toStdString(),
                      std::vector<std::uint8_t>(data, data + bytes.size()));
}

}  // namespace limnara
