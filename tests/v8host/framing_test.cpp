// The reply framing on its own: headers split anywhere, lengths over the limit refused before any
// allocation, nothing read past one frame, and only well-formed replies accepted.
#include <gtest/gtest.h>

#include <string>

#include "frames.h"

using v8host::decode_reply;
using v8host::FrameReader;
using v8host::Reply;

namespace {

// Builds a four-byte little-endian length in which byte i holds bits 8i to 8i+7, so 300 gives the
// bytes 2C 01 00 00.
std::string header(uint32_t n) {
  std::string h(4, '\0');
  for (int i = 0; i < 4; ++i) h[static_cast<size_t>(i)] = static_cast<char>((n >> (8 * i)) & 0xFF);
  return h;
}

TEST(Framing, AFrameArrivesInAnyPiecesAndNothingAfterItIsTaken) {
  // The trailing EXTRA is five bytes that belong to no frame, which is why taken() must equal the
  // size minus 5.
  const std::string frame = v8host::encode_frame("{\"ok\":true,\"text\":\"42\"}") + "EXTRA";
  // Every piece size from one byte to the whole input is tried, so the header is split at each
  // possible position. Feeding stops as soon as the reader leaves NeedMore.
  for (size_t piece = 1; piece <= frame.size(); ++piece) {
    FrameReader r;
    for (size_t at = 0; at < frame.size() && r.state() == FrameReader::State::NeedMore; at += piece)
      r.feed(frame.data() + at, std::min(piece, frame.size() - at));
    ASSERT_EQ(r.state(), FrameReader::State::Done) << piece;
    EXPECT_EQ(r.body(), "{\"ok\":true,\"text\":\"42\"}");
    EXPECT_EQ(r.taken(), frame.size() - 5) << piece;
  }
  FrameReader empty;
  // A zero length completes with the header alone and an empty body.
  EXPECT_EQ(empty.feed(header(0).data(), 4), FrameReader::State::Done);
  EXPECT_EQ(empty.body(), "");
}

TEST(Framing, AnOversizedHeaderIsRefusedBeforeAnyAllocation) {
  // Both lengths exceed the limit. Three header bytes leave the reader waiting; the fourth
  // completes the length and is refused at once, and the unchanged capacity shows no body buffer
  // was reserved.
  for (uint32_t n : {0xFFFFFFF0u, v8host::kMaxReplyBytes + 1}) {
    FrameReader r;
    const std::string h = header(n);
    EXPECT_EQ(r.feed(h.data(), 3), FrameReader::State::NeedMore);
    EXPECT_EQ(r.feed(h.data() + 3, 1), FrameReader::State::TooLong) << n;
    EXPECT_EQ(r.body().capacity(), std::string().capacity()) << n;
    EXPECT_EQ(r.wanted(), 0u);
  }
  // A length of exactly kMaxReplyBytes is accepted and becomes the number of body bytes wanted.
  FrameReader at_limit;
  const std::string h = header(v8host::kMaxReplyBytes);
  EXPECT_EQ(at_limit.feed(h.data(), 4), FrameReader::State::NeedMore);
  EXPECT_EQ(at_limit.wanted(), v8host::kMaxReplyBytes);
}

TEST(Framing, OnlyWellFormedRepliesAreAccepted) {
  Reply r;
  ASSERT_TRUE(decode_reply(R"({"ok":true,"text":"计算错误"})", r));
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.text, QStringLiteral("计算错误"));
  ASSERT_TRUE(decode_reply(R"({"ok":false,"line":3,"description":"ReferenceError: x","source":"  x;"})", r));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.line, 3);
  EXPECT_EQ(r.description, QStringLiteral("ReferenceError: x"));
  EXPECT_EQ(r.source, QStringLiteral("  x;"));

  // Refused bodies include truncated JSON, wrong field types, a negative, fractional or huge line,
  // a missing source, and bytes that are not valid UTF-8.
  const char* refused[] = {
      "",
      "hello",
      "[true]",
      R"({"ok":true,"text":"cut)",
      R"({"ok":1,"text":"x"})",
      R"({"ok":true})",
      R"({"ok":true,"text":42})",
      R"({"ok":false,"line":"3","description":"d","source":"s"})",
      R"({"ok":false,"line":-1,"description":"d","source":"s"})",
      R"({"ok":false,"line":2.5,"description":"d","source":"s"})",
      R"({"ok":false,"line":1e300,"description":"d","source":"s"})",
      R"({"ok":false,"line":1,"description":"d"})",
      "{\"ok\":true,\"text\":\"\xff\xfe\"}",
  };
  // Each refused body is decoded into a Reply holding 'kept', which must stay unchanged, so a
  // failed decode never leaves a partly filled reply for the caller.
  for (const char* body : refused) {
    Reply kept;
    kept.text = QStringLiteral("kept");
    EXPECT_FALSE(decode_reply(body, kept)) << body;
    EXPECT_EQ(kept.text, QStringLiteral("kept")) << body;
  }
}

}  // namespace
