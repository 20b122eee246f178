// The language-table reader on any bytes: no crash, and every line it holds can be asked for.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/language_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const limnara::LanguageTable table =
      limnara::LanguageTable::FromText(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
  for (int n = -1; n <= table.Count(); ++n) table.Line(n);
  if (table.Count() > 0 && table.Line(table.Count()) != QString()) std::abort();
  return 0;
}
