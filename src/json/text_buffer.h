#pragma once
// A growable byte buffer the JSON reader collects its texts in. Names and values are appended to it
// one after the other and remembered by position, so a whole document lives in one allocation.
#include <cstddef>
#include <string>
#include <string_view>

#include "codec/types.h"

namespace json {

class TextBuffer {
 public:
  TextBuffer() { clear(); }

  // Length 0, capacity at least one step.
  void clear() {
    data_.clear();
    data_.reserve(step_);
  }
  // The growth step; values under 1024 are ignored. A larger step also enlarges the buffer.
  void set_step(std::size_t step) {
    if (step < 1024) return;
    step_ = step;
    data_.reserve(data_.size() + step_);
  }
  std::size_t step() const { return step_; }
  // Makes room for `capacity` bytes at once when the final size is about known.
  void reserve(std::size_t capacity) { data_.reserve(capacity); }
  std::size_t length() const { return data_.size(); }

  void append(std::string_view s) { data_.append(s.data(), s.size()); }
  void append(const char* p, std::size_t n) { data_.append(p, n); }
  void append(char c) { data_.push_back(c); }

  // The text from `start` (a negative start counts from the end), `count` bytes or to the end;
  // empty when start is at or past the end.
  Text text(long long start, long long count = -1) const;
  Text text() const { return data_; }
  std::string_view view(std::size_t start, std::size_t count) const {
    return std::string_view(data_).substr(start, count);
  }
  const char* data() const { return data_.data(); }

  // Drops everything from `length` on (a value read in pieces is abandoned this way).
  void truncate(std::size_t length) {
    if (length < data_.size()) data_.resize(length);
  }

 private:
  std::string data_;
  std::size_t step_ = 2048;
};

}  // namespace json
