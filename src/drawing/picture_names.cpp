#include "drawing/picture_names.h"

#include <algorithm>
#include <cstring>

#include "imageio/picture_files.h"

namespace limnara {

namespace {
const QString kUnnamed = QStringLiteral("Limnara image");
// Whether the file name (not its folder) has a dot.
bool HasExtension(const QString& name) {
  const qsizetype separator = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
  return name.indexOf(QLatin1Char('.'), separator + 1) >= 0;
}
}  // namespace

QString ProposedSaveName(const QString& imageName, bool longForm, const QString& effectName,
                         const std::array<int, 5>& sliders) {
  if (imageName.isEmpty() || imageName == kUnnamed) return kUnnamed + QStringLiteral(".jpg");
  const qsizetype n = imageName.size();
  const QString stem = imageName.left(std::max<qsizetype>(0, n - 4));
  if (longForm) {
    QString name = QStringLiteral("Limnara_") + stem + QLatin1Char('_') + effectName;
    for (int value : sliders) name += QLatin1Char('_') + QString::number(value);
    return name;
  }
  // The four characters that end two before the name's end keep a dot in front of the type.
  return stem + QStringLiteral("_Limnara") + imageName.mid(std::max<qsizetype>(0, n - 6), 4);
}

QString AdjustProposedName(QString proposal) {
  if (!HasExtension(proposal)) proposal += QStringLiteral(".jpg");
  proposal.chop(4);
  return proposal + QStringLiteral(".jpg");
}

QString SaveFileNameFor(const QString& typed, int filterIndex) {
  const QString lower = typed.toLower();
  if (filterIndex == 1) {
    if (lower.endsWith(QLatin1String(".jpg")) || lower.endsWith(QLatin1String(".jpeg"))) return typed;
    return typed + QStringLiteral(".jpg");
  }
  if (filterIndex == 2) return lower.endsWith(QLatin1String(".png")) ? typed : typed + QStringLiteral(".png");
  // A bare name gets the chosen type's extension, as a save dialog adds it; a name with an
  // extension of its own keeps it.
  if (!HasExtension(typed)) return typed + QStringLiteral(".bmp");
  return typed;
}

std::vector<std::uint8_t> SavedPictureBytes(Bitmap picture, int filterIndex, int dpi) {
  picture.SetPixelFormat(PixelFormat::pf24bit);
  if (filterIndex == 1) {
    std::vector<std::uint8_t> bytes = EncodeJpeg(picture, kJpegQuality);
    SetJfifDensity(bytes, dpi);
    return bytes;
  }
  if (filterIndex == 2) return EncodePng(picture, 3);
  return EncodeBmp(picture);
}

void SetJfifDensity(std::vector<std::uint8_t>& jpeg, int dpi) {
  static constexpr std::uint8_t kId[5] = {'J', 'F', 'I', 'F', 0};
  const std::size_t searchEnd = std::min<std::size_t>(jpeg.size(), 50);
  for (std::size_t j = 0; j + 5 <= searchEnd; ++j) {
    if (std::memcmp(jpeg.data() + j, kId, 5) != 0) continue;
    if (j + 12 > jpeg.size()) return;
    const auto hi = static_cast<std::uint8_t>((dpi >> 8) & 0xFF), lo = static_cast<std::uint8_t>(dpi & 0xFF);
    jpeg[j + 7] = 1;
    jpeg[j + 8] = jpeg[j + 10] = hi;
    jpeg[j + 9] = jpeg[j + 11] = lo;
    return;
  }
}

}  // namespace limnara
