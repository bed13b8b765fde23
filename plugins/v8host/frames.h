#pragma once
// The framing between the host and its node child: a 4-byte little-endian length, then that many
// bytes of UTF-8 JSON. The host trusts nothing in a reply: a header over the limit is refused
// before anything is allocated, and a body that is not a well-formed reply is an error.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <string>

namespace v8host {

// Far above the largest reply the driver writes (three fields cut to the caller's buffer, and short notes).
constexpr uint32_t kMaxReplyBytes = 8u << 20;

std::string encode_frame(const std::string& body);

// Collects one frame from bytes as they arrive.
class FrameReader {
 public:
  enum class State { NeedMore, Done, TooLong };

  explicit FrameReader(uint32_t limit = kMaxReplyBytes) : limit_(limit) {}

  // Takes up to `size` bytes and returns the state after them; bytes after a finished frame are
  // not taken (see taken()).
  State feed(const char* data, size_t size);
  // How many bytes the frame still needs, so a reader never takes more than one frame.
  size_t wanted() const;
  size_t taken() const { return taken_; }
  State state() const { return state_; }
  uint32_t declared() const { return length_; }
  const std::string& body() const { return body_; }

 private:
  uint32_t limit_;
  unsigned char head_[4] = {};
  size_t head_size_ = 0;
  uint32_t length_ = 0;
  std::string body_;
  size_t taken_ = 0;
  State state_ = State::NeedMore;
};

// What one run came to: the call's value as text, or the exception the script raised.
struct Reply {
  bool ok = false;
  QString text;
  int line = 0;
  QString description;
  QString source;
  QString notes;  // what the run's epilogue reported, beside either outcome ("" without one)
};

// Decodes a reply body; false (and `out` untouched) when it is not a well-formed reply.
bool decode_reply(const std::string& body, Reply& out);

}  // namespace v8host
