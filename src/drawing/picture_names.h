#pragma once
// The names the save commands propose and write, the bytes they write and the density a saved
// JPEG carries.
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

#include "gfx/bitmap.h"

namespace limnara {

// The save command's proposal for the current picture's name: "Limnara image.jpg" without a
// name of its own; with one, the name with "_Limnara" before its type, or with longForm the
// effect name and the five slider positions.
QString ProposedSaveName(const QString& imageName, bool longForm, const QString& effectName,
                         const std::array<int, 5>& sliders);
// A proposal without a type gets ".jpg"; then its last four characters become ".jpg".
QString AdjustProposedName(QString proposal);
// The name actually written for the name typed and the type chosen in the dialog (1 JPEG,
// 2 PNG, any other BMP). A name without an extension always gets the chosen type's.
QString SaveFileNameFor(const QString& typed, int filterIndex);
// The file a save command writes for the type chosen in the dialog, numbered as there: the
// picture at 24 bits as JPEG with its density, as PNG, or as BMP.
std::vector<std::uint8_t> SavedPictureBytes(Bitmap picture, int filterIndex, int dpi);

// Sets unit 1 and the density in the JFIF header among the first 50 bytes, if there is one.
void SetJfifDensity(std::vector<std::uint8_t>& jpeg, int dpi);

}  // namespace limnara
