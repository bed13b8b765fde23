// Fuzzes gzip decoding through the mapped plug-in: any input must come back without a crash, and
// whatever the plug-in compresses must decode to the same bytes.
#include <cstdlib>

#include "foundation/loader/gzip_service.h"

namespace {
app::GzipService* service = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Mapped before fuzzing starts so the plug-in's coverage counters are seen from the first input.
  service = new app::GzipService(std::size_t{64} << 20);
  if (!service->ready()) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  (void)service->decompress(data, size);
  if (size > 0 && size < 4096) {
    const Bytes in(data, data + size);
    if (service->decompress(service->compress(in, data[0] % 10)) != in) std::abort();
  }
  return 0;
}
