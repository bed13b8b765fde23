#include "json/json_compress.h"

#include <deque>

#include "codec/gbk_walk.h"
#include "codec/big_buffer.h"
#include "json/json_document.h"

namespace json {
namespace {

// One character as the minifier sees it. ASCII characters are their code; a GBK character (or any
// byte above ASCII) is one "wide" character that the minifier treats like a letter; a kept comment
// ("/*! ... */") is one token.
struct Unit {
  static constexpr int kEof = -1;
  static constexpr int kNothing = -2;  // the empty character the minifier starts from
  static constexpr int kWide = 0x100;
  static constexpr int kComment = 0x200;
  int code = kEof;
  std::size_t at = 0;   // where a wide character starts, or which kept comment
  std::size_t len = 0;  // bytes of a wide character
};

struct Unterminated {};
struct TooDeep {};

class Minifier {
 public:
  explicit Minifier(std::string_view text) : text_(text), end_(text.size() + 1) {
    codec::reserve_large(out_, text.size() + 16);
  }

  Text run() {
    a_.code = Unit::kNothing;
    action(3);
    while (a_.code != Unit::kEof) {
      switch (a_.code) {
        case ' ':
          action(alphanum(b_) ? 1 : 2);
          break;
        case '\n':
          switch (b_.code) {
            case '{':
            case '[':
            case '(':
            case '+':
            case '-':
              action(1);
              break;
            case ' ':
              action(3);
              break;
            default:
              action(alphanum(b_) ? 1 : 2);
          }
          break;
        default:
          switch (b_.code) {
            case ' ':
              action(alphanum(a_) ? 1 : 3);
              break;
            case '\n':
              switch (a_.code) {
                case '}':
                case ']':
                case ')':
                case '+':
                case '-':
                case '"':
                case '\'':
                  action(1);
                  break;
                default:
                  action(alphanum(a_) ? 1 : 3);
              }
              break;
            default:
              action(1);
          }
      }
    }
    return std::move(out_);
  }

 private:
  static bool alphanum(const Unit& c) {
    if (c.code == Unit::kNothing || c.code == Unit::kWide) return true;
    if (c.code < 0 || c.code > 0x7F) return false;
    const char ch = static_cast<char>(c.code);
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_' ||
           ch == '$' || ch == '\\' || ch == 0x7F;
  }

  // The character at position pos of "\n" + text: the minifier runs on the text after a line end.
  Unit read_at(std::size_t& pos) const {
    Unit u;
    if (pos == 0) {
      u.code = '\n';
      pos = 1;
      return u;
    }
    const std::size_t i = pos - 1;
    const auto b = static_cast<unsigned char>(text_[i]);
    if (b < 0x80) {
      u.code = b;
      pos += 1;
    } else {
      u.code = Unit::kWide;
      u.at = i;
      u.len = codec::char_length(text_, i);
      pos += u.len;
    }
    return u;
  }

  // The minifier's getc: control characters become blanks and CR a line feed. It reports the end
  // as soon as the input is used up, even when a character waits in the look-ahead.
  Unit getc(bool keep_cr = false) {
    Unit c = lookahead_;
    if (pos_ == end_) return Unit{};
    lookahead_ = Unit{};
    if (c.code == Unit::kEof) c = read_at(pos_);
    if (c.code >= ' ' || c.code == '\n' || (keep_cr && c.code == '\r')) return c;
    if (c.code == '\r') {
      c.code = '\n';
      return c;
    }
    c.code = ' ';
    return c;
  }

  Unit peek() {
    lookahead_ = getc();
    return lookahead_;
  }

  // The next character with comments removed: a line comment leaves its line end, a block
  // comment a blank, and a "/*!" comment is kept as one token.
  Unit next() {
    Unit c = getc();
    if (c.code != '/') return c;
    switch (peek().code) {
      case '/':
        for (;;) {
          c = getc();
          if (c.code <= '\n') return c;
        }
      case '*':
        getc();
        if (peek().code == '!') {
          getc();
          Text kept = "/*!";
          for (;;) {
            c = getc(true);
            if (c.code == '*') {
              if (peek().code == '/') {
                getc();
                kept += "*/";
                comments_.push_back(std::move(kept));
                Unit u;
                u.code = Unit::kComment;
                u.at = comments_.size() - 1;
                return u;
              }
              continue;  // a star not closing the comment is dropped, as the minifier drops it
            }
            if (c.code == Unit::kEof) throw Unterminated{};
            append(kept, c);
          }
        }
        for (;;) {
          const Unit d = getc();
          if (d.code == '*') {
            if (peek().code == '/') {
              getc();
              Unit blank;
              blank.code = ' ';
              return blank;
            }
          } else if (d.code == Unit::kEof) {
            throw Unterminated{};
          }
        }
      default:
        return c;
    }
  }

  void append(Text& out, const Unit& u) const {
    if (u.code >= 0 && u.code < 0x80) {
      out += static_cast<char>(u.code);
    } else if (u.code == Unit::kWide) {
      out.append(text_.data() + u.at, u.len);
    } else if (u.code == Unit::kComment) {
      out += comments_[u.at];
    }
  }
  // The button drops the minifier's first character (always ASCII: a wide character is never
  // first), so it is never written rather than cut off a long text afterwards.
  void append_output(const Unit& u) {
    if (first_written_) return append(out_, u);
    if (u.code >= 0 && u.code < 0x80) {
      first_written_ = true;
    } else if (u.code == Unit::kComment) {
      first_written_ = true;
      out_.append(comments_[u.at], 1);
    } else if (u.code == Unit::kWide) {
      first_written_ = true;
      append(out_, u);
      out_.erase(0, 1);
    }
  }

  // Output of a character between tokens; brackets there are the document's nesting.
  void emit_token(const Unit& u) {
    if (u.code == '{' || u.code == '[') {
      if (++depth_ > kMaxNesting) throw TooDeep{};
    } else if (u.code == '}' || u.code == ']') {
      --depth_;
    }
    append_output(u);
  }

  // Inside a string: copies the characters up to the next quote, backslash or control character at
  // once; they would each be read and written unchanged.
  void copy_plain_run(char quote) {
    if (lookahead_.code != Unit::kEof || pos_ == 0) return;
    const std::size_t start = pos_ - 1;
    std::size_t i = start;
    while (i < text_.size()) {
      const auto b = static_cast<unsigned char>(text_[i]);
      if (b >= 0x80) {
        i += codec::char_length(text_, i);
      } else if (b < 0x20 || b == static_cast<unsigned char>(quote) || b == '\\') {
        break;
      } else {
        ++i;
      }
    }
    out_.append(text_.data() + start, i - start);
    pos_ = i + 1;
  }

  static bool before_regex(const Unit& a) {
    switch (a.code) {
      case Unit::kNothing:
      case '(':
      case ',':
      case '=':
      case ':':
      case '[':
      case '!':
      case '&':
      case '|':
        return true;
      default:
        return false;
    }
  }

  // 1: output a, copy b to a, get the next b; 2: copy b to a, get the next b; 3: get the next b.
  // A string counts as one character, and a "/" after one of "(,=:[!&|" starts a regular expression.
  void action(int d) {
    if (d == 1) emit_token(a_);
    if (d < 3) {
      a_ = b_;
      if (a_.code == '\'' || a_.code == '"') {
        for (;;) {
          append_output(a_);
          copy_plain_run(static_cast<char>(b_.code));
          a_ = getc();
          if (a_.code == b_.code) break;
          if (a_.code <= '\n') throw Unterminated{};
          if (a_.code == '\\') {
            append_output(a_);
            a_ = getc();
          }
        }
      }
    }
    b_ = next();
    if (b_.code == '/' && before_regex(a_)) {
      emit_token(a_);
      append_output(b_);
      for (;;) {
        a_ = getc();
        if (a_.code == '/') break;
        if (a_.code == '\\') {
          append_output(a_);
          a_ = getc();
        } else if (a_.code <= '\n') {
          throw Unterminated{};
        }
        append_output(a_);
      }
      b_ = next();
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  const std::size_t end_;
  Unit lookahead_;
  Unit a_, b_;
  int depth_ = 0;
  bool first_written_ = false;
  std::deque<Text> comments_;
  Text out_;
};

}  // namespace

Compressed compress_json(std::string_view text) {
  Compressed r;
  try {
    r.text = Minifier(text).run();
  } catch (const Unterminated&) {
    r.error = Compressed::Error::unterminated;
    return r;
  } catch (const TooDeep&) {
    r.error = Compressed::Error::too_deep;
    return r;
  }
  return r;
}

}  // namespace json
