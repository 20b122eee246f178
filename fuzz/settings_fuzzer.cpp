// The settings reader on any text. Besides crashes, it checks what a save must keep: the
// values read, written and read again are the values first read, so that no line is lost or
// changed by a restart.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  limnara::SettingsValues first;
  limnara::ReadSettingsLines(limnara::SplitSettingsText(text), first);
  const QStringList written = limnara::SettingsLines(first);
  if (written.size() != limnara::kSettingsLines) std::abort();
  limnara::SettingsValues second;
  const QByteArray saved = (written.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
  if (limnara::ReadSettingsLines(limnara::SplitSettingsText(saved), second) != limnara::kSettingsLines) std::abort();
  if (limnara::SettingsLines(second) != written) std::abort();
  return 0;
}
