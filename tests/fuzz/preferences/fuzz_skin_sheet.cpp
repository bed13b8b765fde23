// Fuzzes the check a fetched skin sheet passes. Any input must come back without a crash or a
// hang, and a sheet that is accepted must be small and hold, outside its comments, nothing that
// names a file or address, sets a control's property, or escapes, quotes or leaves ASCII.
#include <cstdlib>
#include <string>
#include <string_view>

#include "preferences/skin_sheet.h"

namespace {

std::string outside_comments(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    if (s.compare(i, 2, "/*") == 0) {
      const std::size_t end = s.find("*/", i + 2);
      if (end == std::string_view::npos) std::abort();  // an open comment is never accepted
      out += ' ';
      i = end + 2;
    } else {
      out += s[i++];
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  const std::string_view sheet(reinterpret_cast<const char*>(data), size);
  if (!app::skin_sheet_problem(sheet).empty()) return 0;
  if (size > app::kMaxSkinSheetBytes) std::abort();
  std::string text = outside_comments(sheet);
  for (char& c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x80 || c == '\\' || c == '"' || c == '\'' || c == '@' || c == '[' || c == '*') std::abort();
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (text.find("url(") != std::string::npos || text.find("qproperty-") != std::string::npos) std::abort();
  return 0;
}
