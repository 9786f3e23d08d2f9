/*
 * Every builder ends in the text overload, which reserves the full length first; the terminator is
 * added only for the farewell.
 */
#include "net/wire.h"

namespace korvel::wire {

std::string line(std::string_view tag) { return line(tag, std::string_view{}); }

std::string line(std::string_view tag, long long number) { return line(tag, std::to_string(number)); }

std::string line(std::string_view tag, std::string_view text) {
  std::string out;
  out.reserve(kLineStart.size() + tag.size() + text.size());
  out.append(kLineStart).append(tag).append(text);
  return out;
}

std::string_view farewell() {
  // Built once, so the returned view outlives the call.
  static const std::string bytes = bye() + kLineEnd;
  return bytes;
}

}  // namespace korvel::wire
