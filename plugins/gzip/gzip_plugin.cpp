// The gzip plug-in: twelve exports by ordinal over zlib, in the shape of a streaming
// compression library (create a context, feed it chunks, destroy it).
//
// Return values: 0 = done so far / call again, 1 = the stream is complete, negative = error.
// Decompress(ctx, in, in_len, out, out_cap, &in_used, &out_used)
// Compress(ctx, in, in_len, out, out_cap, &in_used, &out_used, level): in_len 0 finishes the stream.
// Context flags: 1 = gzip wrapper (RFC 1952), 2 = further gzip members may follow the first.
#include <zlib.h>

#include <cstring>
#include <new>

#include "foundation/loader/plugin_exports.h"

namespace {

constexpr intptr_t kFlagGzip = 1;
constexpr intptr_t kFlagMembers = 2;
constexpr int kGzipWindow = 15 + 16;

struct Context {
  z_stream strm{};
  bool compress = false;
  bool started = false;  // the zlib stream has been initialised
  bool ended = false;    // the current member is complete
  intptr_t flags = 0;
  int level = Z_DEFAULT_COMPRESSION;
};

bool start(Context* c, int level) {
  if (c->started) return true;
  std::memset(&c->strm, 0, sizeof c->strm);
  int rc = c->compress ? deflateInit2(&c->strm, level, Z_DEFLATED, kGzipWindow, 8, Z_DEFAULT_STRATEGY)
                       : inflateInit2(&c->strm, kGzipWindow);
  c->started = rc == Z_OK;
  return c->started;
}

void stop(Context* c) {
  if (!c->started) return;
  if (c->compress) {
    deflateEnd(&c->strm);
  } else {
    inflateEnd(&c->strm);
  }
  c->started = false;
}

intptr_t create(intptr_t out_ptr, intptr_t flags, bool compress) {
  auto** out = reinterpret_cast<Context**>(out_ptr);
  if (!out) return -1;
  *out = nullptr;
  if (!(flags & kFlagGzip)) return -1;  // only the gzip wrapper is offered
  auto* c = new (std::nothrow) Context;
  if (!c) return -1;
  c->compress = compress;
  c->flags = flags;
  *out = c;
  return 0;
}

// Reports how much of each buffer a zlib call used.
void report(const z_stream& s, uInt in_len, uInt out_cap, intptr_t in_used, intptr_t out_used) {
  if (in_used) *reinterpret_cast<intptr_t*>(in_used) = static_cast<intptr_t>(in_len - s.avail_in);
  if (out_used) *reinterpret_cast<intptr_t*>(out_used) = static_cast<intptr_t>(out_cap - s.avail_out);
}

// Buffer lengths beyond what zlib counts in one call are refused rather than cut short silently.
bool fits(intptr_t n) { return n >= 0 && static_cast<unsigned long long>(n) <= 0x7fffffffULL; }

}  // namespace

MOHENG_EXPORT(InitCompression) { return 0; }
MOHENG_EXPORT(InitDecompression) { return 0; }
MOHENG_EXPORT(DeInitCompression) { return 0; }
MOHENG_EXPORT(DeInitDecompression) { return 0; }

MOHENG_EXPORT(CreateCompression) { return create(a1, a2, true); }
MOHENG_EXPORT(CreateDecompression) { return create(a1, a2, false); }

MOHENG_EXPORT(DestroyCompression) {
  auto* c = reinterpret_cast<Context*>(a1);
  if (!c) return -1;
  stop(c);
  delete c;
  return 0;
}

MOHENG_EXPORT(DestroyDecompression) {
  auto* c = reinterpret_cast<Context*>(a1);
  if (!c) return -1;
  stop(c);
  delete c;
  return 0;
}

MOHENG_EXPORT(ResetCompression) {
  auto* c = reinterpret_cast<Context*>(a1);
  if (!c) return -1;
  stop(c);
  c->ended = false;
  return 0;
}

MOHENG_EXPORT(ResetDecompression) {
  auto* c = reinterpret_cast<Context*>(a1);
  if (!c) return -1;
  stop(c);
  c->ended = false;
  return 0;
}

MOHENG_EXPORT(Decompress) {
  auto* c = reinterpret_cast<Context*>(a1);
  auto* in = reinterpret_cast<unsigned char*>(a2);
  auto* out = reinterpret_cast<unsigned char*>(a4);
  if (a6) *reinterpret_cast<intptr_t*>(a6) = 0;
  if (a7) *reinterpret_cast<intptr_t*>(a7) = 0;
  if (!c || c->compress || !fits(a3) || !fits(a5) || (a3 > 0 && !in) || !out || a5 == 0) return -1;
  if (c->ended) {
    // Another member may start here; anything else after a complete stream is ignored.
    if (!(c->flags & kFlagMembers) || a3 < 2 || in[0] != 0x1f || in[1] != 0x8b) return 1;
    stop(c);
    c->ended = false;
  }
  if (!start(c, 0)) return -1;
  const auto in_len = static_cast<uInt>(a3);
  const auto out_cap = static_cast<uInt>(a5);
  c->strm.next_in = in;
  c->strm.avail_in = in_len;
  c->strm.next_out = out;
  c->strm.avail_out = out_cap;
  int rc = inflate(&c->strm, Z_NO_FLUSH);
  report(c->strm, in_len, out_cap, a6, a7);
  if (rc == Z_STREAM_END) {
    c->ended = true;
    return (c->flags & kFlagMembers) ? 0 : 1;
  }
  if (rc == Z_OK) return 0;
  if (rc == Z_BUF_ERROR && (c->strm.avail_in != in_len || c->strm.avail_out != out_cap)) return 0;
  return rc < 0 ? rc : -1;
}

MOHENG_EXPORT(Compress) {
  auto* c = reinterpret_cast<Context*>(a1);
  auto* in = reinterpret_cast<unsigned char*>(a2);
  auto* out = reinterpret_cast<unsigned char*>(a4);
  if (a6) *reinterpret_cast<intptr_t*>(a6) = 0;
  if (a7) *reinterpret_cast<intptr_t*>(a7) = 0;
  if (!c || !c->compress || !fits(a3) || !fits(a5) || (a3 > 0 && !in) || !out || a5 == 0) return -1;
  if (c->ended) return 1;
  int level = static_cast<int>(a8);
  if (level < 0 || level > 9) level = Z_DEFAULT_COMPRESSION;
  if (!start(c, level)) return -1;
  const auto in_len = static_cast<uInt>(a3);
  const auto out_cap = static_cast<uInt>(a5);
  c->strm.next_in = in;
  c->strm.avail_in = in_len;
  c->strm.next_out = out;
  c->strm.avail_out = out_cap;
  int rc = deflate(&c->strm, in_len == 0 ? Z_FINISH : Z_NO_FLUSH);
  report(c->strm, in_len, out_cap, a6, a7);
  if (rc == Z_STREAM_END) {
    c->ended = true;
    return 1;
  }
  if (rc == Z_OK || rc == Z_BUF_ERROR) return 0;
  return rc < 0 ? rc : -1;
}

// The ordinal table, in the library's export order (ordinals 1 to 12).
static const moheng_export_fn kFunctions[] = {
    Compress,           CreateCompression,   CreateDecompression, DeInitCompression,
    DeInitDecompression, Decompress,         DestroyCompression,  DestroyDecompression,
    InitCompression,    InitDecompression,   ResetCompression,    ResetDecompression,
};

extern "C" MOHENG_EXPORT_DATA const MohengExportTable moheng_export_table = {
    MOHENG_EXPORT_MAGIC, 1, sizeof kFunctions / sizeof kFunctions[0], kFunctions, nullptr, nullptr,
};
