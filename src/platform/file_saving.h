#pragma once
// Every file the program saves (pictures, settings, parameters, scripts) goes through one
// writer: the bytes go to a temporary file beside the target, each write and the flush to the
// disk are checked, and only then does the temporary file take the target's name. A full disk
// or a folder without write access leaves the old file as it was and is reported.
#include <QByteArray>
#include <QString>

namespace limnara {

// Throws std::runtime_error, whose message names the file and what went wrong in the
// system's words ("No space left on device"), when the file could not be written.
// A link is followed: the file it points at is replaced, the link stays.
void SaveFileBytes(const QString& fileName, const QByteArray& bytes);

}  // namespace limnara
