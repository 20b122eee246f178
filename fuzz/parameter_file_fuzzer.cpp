// The parameter-file reader on any text: no crash, and a file that read completely is
// written back to exactly the values it gave.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "drawing/parameter_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > limnara::kMaxParameterFileBytes) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  limnara::ParamValueTable values{};
  const limnara::ParameterFileResult result = limnara::ReadParameterFileText(text, values);
  limnara::DescribeParameterFileProblem(result, true);
  limnara::DescribeParameterFileProblem(result, false);
  if (!result.rowRead) return 0;
  limnara::ParamValueTable again{};
  const std::string saved = limnara::ParameterFileText(values, result.row);
  const limnara::ParameterFileResult back = limnara::ReadParameterFileText(saved, again);
  if (!back.rowRead || back.row != result.row || again != values) std::abort();
  return 0;
}
