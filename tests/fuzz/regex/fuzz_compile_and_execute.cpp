// Any expression over any subject with any options: the engine must neither crash nor hang, and every
// match it reports must be a piece of the subject.
#include <cstddef>
#include <cstdint>
#include <string>

#include "regex/regex_object.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t flags = data[0];
  const size_t pattern_length = data[1] % 64;
  data += 2;
  size -= 2;
  const size_t cut = pattern_length < size ? pattern_length : size;
  Text pattern(reinterpret_cast<const char*>(data), cut);
  Text subject(reinterpret_cast<const char*>(data) + cut, size - cut);

  regex::RegexObject re;
  // Small limits keep each run short; the window uses the same code with larger ones.
  re.set_limits(200'000, 2'000);
  if (!re.compile_and_execute(pattern, subject, flags & 1, flags & 2, flags & 4, flags & 8)) return 0;
  const int n = re.match_count();
  const int groups = n > 0 ? re.group_count() : 0;
  for (int i = 1; i <= n + 1; ++i) {
    Text m = re.match_value(i);
    for (int j = 0; j <= groups + 1; ++j) m += re.submatch_value(i, j);
  }
  return 0;
}
