/*
 * Builds and parses the length-prefixed frames exchanged with the node child, and turns a reply
 * body into a Reply. encode_frame puts the body's size ahead of it as four little-endian bytes.
 * FrameReader undoes that step by step: it fills its four header bytes, checks the declared length
 * against its limit, then reserves and appends body bytes until that length is reached.
 * decode_reply parses the finished body as JSON and accepts it only when every field has the type
 * its outcome needs.
 */
#include "frames.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <algorithm>
#include <cmath>

namespace v8host {

// The size is cut to 32 bits and written low byte first; a 300-byte body, for example, gets the
// header bytes 0x2C, 0x01, 0, 0.
std::string encode_frame(const std::string& body) {
  const uint32_t n = static_cast<uint32_t>(body.size());
  std::string out(4, '\0');
  for (int i = 0; i < 4; ++i) out[static_cast<size_t>(i)] = static_cast<char>((n >> (8 * i)) & 0xFF);
  out += body;
  return out;
}

// While the header is incomplete, only the missing header bytes are asked for, so no body byte is
// taken before the length is known; after one header byte this returns 3.
size_t FrameReader::wanted() const {
  if (state_ != State::NeedMore) return 0;
  if (head_size_ < 4) return 4 - head_size_;
  return length_ - body_.size();
}

FrameReader::State FrameReader::feed(const char* data, size_t size) {
  size_t used = 0;
  // The loop stops as soon as the state leaves NeedMore, so bytes after a finished or refused
  // frame stay unused and uncounted.
  while (used < size && state_ == State::NeedMore) {
    if (head_size_ < 4) {
      head_[head_size_++] = static_cast<unsigned char>(data[used++]);
      if (head_size_ < 4) continue;
      length_ = static_cast<uint32_t>(head_[0]) | static_cast<uint32_t>(head_[1]) << 8 |
                static_cast<uint32_t>(head_[2]) << 16 | static_cast<uint32_t>(head_[3]) << 24;
      // Refused on the header alone: a hostile length never reaches an allocation.
      if (length_ > limit_) {
        state_ = State::TooLong;
        break;
      }
      body_.reserve(length_);
      // An empty body is complete on the header alone.
      if (length_ == 0) state_ = State::Done;
      continue;
    }
    // Takes only what the declared length still lacks: with length 10, 6 bytes held and 8 offered,
    // it takes 4.
    const size_t n = std::min(size - used, static_cast<size_t>(length_) - body_.size());
    body_.append(data + used, n);
    used += n;
    if (body_.size() == length_) state_ = State::Done;
  }
  // Header bytes count here too.
  taken_ += used;
  return state_;
}

bool decode_reply(const std::string& body, Reply& out) {
  QJsonParseError error{};
  const QJsonDocument doc =
      QJsonDocument::fromJson(QByteArray::fromRawData(body.data(), static_cast<qsizetype>(body.size())), &error);
  // Parse errors and top-level arrays or scalars are both rejected.
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return false;
  const QJsonObject o = doc.object();
  const QJsonValue ok = o.value(QStringLiteral("ok"));
  if (!ok.isBool()) return false;
  Reply r;
  r.ok = ok.toBool();
  const QJsonValue notes = o.value(QStringLiteral("notes"));
  // An absent "notes" becomes an empty string, but a present non-string one rejects the whole
  // reply.
  if (!notes.isUndefined() && !notes.isString()) return false;
  r.notes = notes.toString();
  if (r.ok) {
    const QJsonValue text = o.value(QStringLiteral("text"));
    if (!text.isString()) return false;
    r.text = text.toString();
  } else {
    const QJsonValue line = o.value(QStringLiteral("line"));
    const QJsonValue description = o.value(QStringLiteral("description"));
    const QJsonValue source = o.value(QStringLiteral("source"));
    // A failure reply needs all three fields.
    if (!line.isDouble() || !description.isString() || !source.isString()) return false;
    const double n = line.toDouble();
    // A line number is a small whole number; anything else did not come from the driver.
    if (!std::isfinite(n) || n < 0 || n > 1e9 || n != std::floor(n)) return false;
    r.line = static_cast<int>(n);
    r.description = description.toString();
    r.source = source.toString();
  }
  // `out` is assigned only after every check has passed, so a rejected body leaves it as it was.
  out = std::move(r);
  return true;
}

}  // namespace v8host
