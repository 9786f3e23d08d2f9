// Any bytes as a language or menu file: the lines are always clean UTF-8 without line ends, UTF-8
// input keeps its text, and the lines written back as UTF-8 read the same.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "files/text.h"
#include "platform/strings.h"

using namespace korvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> lines = decode_text_lines(in);

  std::string joined;
  for (const std::string& line : lines) {
    if (!is_valid_utf8(line) || line.find_first_of("\r\n") != std::string::npos) __builtin_trap();
    const std::string trimmed = trim_blanks(line);
    if (trimmed.size() > line.size() || line.find(trimmed) == std::string::npos) __builtin_trap();
    joined += line;
    joined += '\n';
  }
  if (is_valid_utf8(in) && lines != split_lines(in)) __builtin_trap();
  if (decode_text_lines(joined) != lines) __builtin_trap();
  return 0;
}
