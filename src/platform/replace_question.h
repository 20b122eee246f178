#pragma once
#include <QString>

namespace limnara {

// True when nothing lies at path yet, or the user agreed to replace the file there: the
// question every command asks before it writes over a file of the user's.
bool MayReplaceFile(const QString& path);

}  // namespace limnara
