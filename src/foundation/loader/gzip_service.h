#pragma once
// gzip decoding (and encoding) over the gzip plug-in that the program carries and maps from memory.
// One process-wide object; decompress and compress may be called from any thread at the same
// time, because each call creates and destroys its own context.
#include <array>
#include <cstddef>

#include "codec/types.h"
#include "foundation/loader/memory_module.h"

namespace app {

class GzipService {
 public:
  // Decoded bodies larger than this are not kept: the caller then uses the body as it came.
  static constexpr std::size_t kDefaultLimit = std::size_t{256} << 20;

  // Maps the carried plug-in and looks up its twelve exports by ordinal.
  explicit GzipService(std::size_t limit = kDefaultLimit);
  GzipService(const GzipService&) = delete;
  GzipService& operator=(const GzipService&) = delete;

  // True when the plug-in is mapped and all twelve exports were found.
  bool ready() const { return ready_; }

  // How a decompress call ended, for callers that must tell the user about a damaged body.
  enum class Outcome { complete, not_gzip, damaged, over_limit };

  // The decoded bytes of gzip data (several members one after another are decoded in turn); what
  // came out before a damaged or truncated part (a broken checksum included: outcome damaged);
  // empty for data that is not gzip, when nothing came out, or when the result would pass the limit.
  Bytes decompress(const Bytes& data, Outcome* outcome = nullptr) const;
  Bytes decompress(const unsigned char* data, std::size_t size, Outcome* outcome = nullptr) const;
  // gzip data of the bytes (level 0-9; anything else is the default level); empty on failure.
  Bytes compress(const Bytes& data, int level = -1) const;

  const MemoryModule& module() const { return module_; }
  // The plug-in image as the program carries it.
  static Bytes plugin_image();

  // The plug-in's exports in ordinal order (ordinal = index + 1).
  enum Export {
    kCompress,
    kCreateCompression,
    kCreateDecompression,
    kDeInitCompression,
    kDeInitDecompression,
    kDecompress,
    kDestroyCompression,
    kDestroyDecompression,
    kInitCompression,
    kInitDecompression,
    kResetCompression,
    kResetDecompression,
    kExportCount
  };

 private:
  MemoryModule module_;
  std::array<void*, kExportCount> procs_{};
  bool ready_ = false;
  std::size_t limit_;
};

}  // namespace app
