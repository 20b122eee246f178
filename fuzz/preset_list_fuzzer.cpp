// The preset-list reader on any text: no crash, never more groups than the list may hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "drawing/parameter_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > limnara::kMaxParameterFileBytes) return 0;
  const limnara::PresetListResult result =
      limnara::ReadPresetListText(std::string_view(reinterpret_cast<const char*>(data), size));
  if (result.groups.size() > static_cast<std::size_t>(limnara::kMaxPresetGroups)) std::abort();
  return 0;
}
