/*
 * Wraps the gzip plug-in loaded by MemoryModule. The constructor maps the image embedded as a Qt
 * resource and resolves its exports by ordinal. decompress and compress each run an init, create,
 * chunked stream, destroy cycle through call_export. Each streaming call moves at most kChunk
 * bytes in and out, and the counts the plug-in reports are checked against the buffers. A stream
 * stops on a non-zero return code, on a call that made no progress, or when the output limit would
 * be passed.
 */
#include "foundation/loader/gzip_service.h"

#include <QFile>
#include <algorithm>
#include <string>

namespace app {
namespace {

constexpr std::size_t kChunk = 8192;
constexpr intptr_t kGzipFlags = 3;  // gzip wrapper, further members allowed

}  // namespace

// An empty result, when the resource cannot be opened, makes load_image fail, so ready() stays
// false.
Bytes GzipService::plugin_image() {
  QFile f(QStringLiteral(":/moheng/plugins/gzip.so"));
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray all = f.readAll();
  return Bytes(all.begin(), all.end());
}

GzipService::GzipService(std::size_t limit) : limit_(limit) {
  if (!module_.load_image(plugin_image())) return;
  bool all = true;
  // Ordinals start at 1, so export i is looked up as the text of i + 1; kCompress is "1".
  for (int i = 0; i < kExportCount; ++i) {
    procs_[i] = module_.get_proc(std::to_string(i + 1));
    all = all && procs_[i] != nullptr;
  }
  ready_ = all;
}

Bytes GzipService::decompress(const Bytes& data, Outcome* outcome) const {
  return decompress(data.data(), data.size(), outcome);
}

Bytes GzipService::decompress(const unsigned char* data, std::size_t size, Outcome* outcome) const {
  Outcome local = Outcome::not_gzip;
  // Callers that pass no outcome still take the same code path, through a local.
  Outcome& how = outcome ? *outcome : local;
  how = Outcome::not_gzip;
  // A null pointer with a non-zero size is refused; null with size 0 passes as empty input.
  if (!ready_ || (!data && size > 0)) return {};
  // Data that starts like gzip and does not decode to its end is damaged, not foreign.
  const bool gzip_magic = size >= 2 && data[0] == 0x1f && data[1] == 0x8b;
  call_export(procs_[kInitDecompression]);
  void* context = nullptr;
  if (call_export(procs_[kCreateDecompression], &context, kGzipFlags) != 0 || !context) return {};

  Bytes out;
  unsigned char buffer[kChunk];
  std::size_t offset = 0;
  bool over_limit = false;
  bool complete = false;
  for (;;) {
    // Example: 20000 bytes are fed as 8192, 8192 and 3616 when each call consumes its whole chunk.
    // Once offset reaches size, calls with chunk 0 go on draining output.
    const std::size_t chunk = std::min(kChunk, size - offset);
    intptr_t in_used = 0, out_used = 0;
    intptr_t rc = call_export(procs_[kDecompress], context, data + offset, chunk, buffer, kChunk, &in_used, &out_used);
    if (in_used < 0 || static_cast<std::size_t>(in_used) > chunk || out_used < 0 ||
        static_cast<std::size_t>(out_used) > kChunk) {
      break;
    }
    if (out_used > 0) {
      // The limit is checked before copying, so the output never grows past limit_.
      if (out.size() + static_cast<std::size_t>(out_used) > limit_) {
        over_limit = true;
        break;
      }
      out.insert(out.end(), buffer, buffer + out_used);
    }
    offset += static_cast<std::size_t>(in_used);
    if (rc != 0) {
      // Return code 1 means the stream ended cleanly; any other non-zero code counts as not
      // complete.
      complete = rc == 1;
      break;
    }
    // A call that neither read nor wrote anything would only repeat itself.
    if (in_used == 0 && out_used == 0) break;
  }
  call_export(procs_[kDestroyDecompression], context);
  if (over_limit) {
    how = Outcome::over_limit;
    return {};
  }
  // Example: 1f 8b followed by garbage ends incomplete with the magic present, so it is damaged;
  // plain text without the magic is not_gzip.
  how = complete ? Outcome::complete : gzip_magic ? Outcome::damaged : Outcome::not_gzip;
  return out;
}

Bytes GzipService::compress(const Bytes& data, int level) const {
  if (!ready_) return {};
  call_export(procs_[kInitCompression]);
  void* context = nullptr;
  if (call_export(procs_[kCreateCompression], &context, kGzipFlags) != 0 || !context) return {};
  Bytes out;
  unsigned char buffer[kChunk];
  std::size_t offset = 0;
  bool ok = false;
  for (;;) {
    const std::size_t chunk = std::min(kChunk, data.size() - offset);
    intptr_t in_used = 0, out_used = 0;
    intptr_t rc = call_export(procs_[kCompress], context, data.data() + offset, chunk, buffer, kChunk, &in_used,
                              &out_used, level);
    // Unlike decompress, a negative return code here is treated as failure.
    if (rc < 0 || in_used < 0 || static_cast<std::size_t>(in_used) > chunk || out_used < 0 ||
        static_cast<std::size_t>(out_used) > kChunk) {
      break;
    }
    out.insert(out.end(), buffer, buffer + out_used);
    offset += static_cast<std::size_t>(in_used);
    if (rc == 1) {
      ok = true;
      break;
    }
    // With chunk 0 the call only flushes the remaining output, and the loop waits for return code
    // 1 to end.
    if (chunk > 0 && in_used == 0 && out_used == 0) break;
  }
  call_export(procs_[kDestroyCompression], context);
  // A stream that never reached return code 1 yields nothing rather than truncated gzip.
  return ok ? out : Bytes{};
}

}  // namespace app
