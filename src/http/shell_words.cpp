#include "http/shell_words.h"

#include <string>

#include "codec/codecs.h"
#include "codec/gbk_walk.h"
#include "codec/unicode_units.h"

namespace http {
namespace {

// Line feed is left out because each caller handles it on its own: bash and cmd end the command
// there, while runtime_words skips it like a blank.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// A Unicode code point as GBK text (GB18030 for what GBK lacks, as the codec gives it).
Text code_point_text(unsigned long cp) {
  std::u16string units;
  // Values past the Unicode range and surrogate values cannot be encoded, so they become U+FFFD;
  // for example, \U00110000 gives the replacement character's text.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  codec::units::append_units(units, static_cast<char32_t>(cp));
  return codec::units::to_gbk(units);
}

// Up to max hex digits at pos; the number of digits read goes to used.
unsigned long read_hex(const Text& s, size_t pos, size_t max, size_t& used) {
  unsigned long v = 0;
  used = 0;
  // Stops at the first non-hex character, at max digits or at the end of the text; for example,
  // "4g" with max 2 gives 4 with used set to 1.
  while (used < max && pos + used < s.size() && codec::hex_digit(s[pos + used]) >= 0) {
    v = v * 16 + static_cast<unsigned long>(codec::hex_digit(s[pos + used]));
    ++used;
  }
  return v;
}

// The body of $'…' from i (just after the opening quote) to its closing quote; i ends past it.
bool ansi_c_quoted(const Text& s, size_t& i, Text& word) {
  while (i < s.size()) {
    const size_t n = codec::char_length(s, i);
    const char c = s[i];
    if (n > 1) {
      word.append(s, i, n);
      i += n;
      continue;
    }
    if (c == '\'') {
      ++i;
      return true;
    }
    // A backslash that is the last character is kept as typed; the loop then ends without a
    // closing quote and returns false.
    if (c != '\\' || i + 1 >= s.size()) {
      word += c;
      ++i;
      continue;
    }
    const char e = s[i + 1];
    i += 2;
    size_t used = 0;
    switch (e) {
      case 'n': word += '\n'; break;
      case 'r': word += '\r'; break;
      case 't': word += '\t'; break;
      case 'a': word += '\a'; break;
      case 'b': word += '\b'; break;
      case 'f': word += '\f'; break;
      case 'v': word += '\v'; break;
      case 'e':
      case 'E': word += '\x1b'; break;
      case 'x': {
        const unsigned long v = read_hex(s, i, 2, used);
        // \x with no hex digit keeps both characters as typed; \x41 gives the single byte 'A'.
        if (used == 0) word += "\\x";
        else word += static_cast<char>(v);
        i += used;
        break;
      }
      case 'u':
      case 'U': {
        const unsigned long v = read_hex(s, i, e == 'u' ? 4 : 8, used);
        if (used == 0) word += std::string("\\") + e;
        else word += code_point_text(v);
        i += used;
        break;
      }
      case 'c':
        // \c keeps the low five bits of the next character, so \cA gives byte 1; at the end of the
        // text it adds nothing.
        if (i < s.size()) word += static_cast<char>(s[i++] & 0x1F);
        break;
      default:
        if (e >= '0' && e <= '7') {
          unsigned v = static_cast<unsigned>(e - '0');
          // Reads at most three octal digits in all and keeps one byte of the value: \101 gives
          // 'A', and \777 gives 0xFF.
          for (int k = 0; k < 2 && i < s.size() && s[i] >= '0' && s[i] <= '7'; ++k) v = v * 8 + (s[i++] - '0');
          word += static_cast<char>(v & 0xFF);
        } else if (e == '\\' || e == '\'' || e == '"' || e == '?') {
          word += e;
        } else {
          // Escapes it does not know keep their backslash, so \q stays \q.
          word += '\\';
          word += e;
        }
    }
  }
  return false;
}

// The C runtime's split of one command line into arguments.
bool runtime_words(const Text& s, std::vector<Text>& words) {
  size_t i = 0;
  while (true) {
    while (i < s.size() && (is_blank(s[i]) || s[i] == '\n')) ++i;
    // Only blanks are left, so the split succeeds; an empty input gives no words.
    if (i >= s.size()) return true;
    Text word;
    bool quoted = false;
    while (i < s.size()) {
      const size_t n = codec::char_length(s, i);
      const char c = s[i];
      if (n > 1) {
        word.append(s, i, n);
        i += n;
      } else if (c == '\\') {
        // A run of backslashes is halved only when a quote follows. Three backslashes then a quote
        // give one backslash and a literal quote. Four give two backslashes, and the quote then
        // toggles quoting.
        size_t run = 0;
        while (i < s.size() && s[i] == '\\') ++run, ++i;
        if (i < s.size() && s[i] == '"') {
          word.append(run / 2, '\\');
          if (run % 2 == 1) {
            word += '"';
            ++i;
          }
        } else {
          word.append(run, '\\');
        }
      } else if (c == '"') {
        // Inside quotes, "" gives one quote and quoting stays on, so "a""b" gives a"b.
        if (quoted && i + 1 < s.size() && s[i + 1] == '"') {
          word += '"';
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
      } else if (!quoted && (is_blank(c) || c == '\n')) {
        break;
      } else {
        word += c;
        ++i;
      }
    }
    // An open quote at the end fails the split, and the word in progress is dropped.
    if (quoted) return false;
    // The word is pushed even when empty, so "" on its own gives one empty word.
    words.push_back(std::move(word));
  }
}

}  // namespace

bool bash_words(const Text& s, std::vector<Text>& words) {
  size_t i = 0;
  Text word;
  bool in_word = false;
  // finish pushes only when in_word is set. So '' gives an empty word, while a run of blanks gives
  // none.
  auto finish = [&] {
    if (in_word) words.push_back(word);
    word.clear();
    in_word = false;
  };
  while (i < s.size()) {
    const size_t n = codec::char_length(s, i);
    const char c = s[i];
    if (n > 1) {
      word.append(s, i, n);
      in_word = true;
      i += n;
    } else if (is_blank(c)) {
      finish();
      ++i;
    } else if (c == '\n' || c == ';' || c == '|' || c == '&') {
      // The end of the command; a line break before any word is only a leading empty line.
      if (c == '\n' && words.empty() && !in_word) {
        ++i;
        continue;
      }
      // Anything after the end of the command is ignored; finish still pushes the word in
      // progress.
      break;
    } else if (c == '\\') {
      // A backslash before LF or CR LF joins the lines and adds nothing. Before any other
      // character, that whole character is taken literally. A backslash at the very end is
      // dropped.
      if (i + 1 < s.size() && s[i + 1] == '\n') {
        i += 2;
      } else if (i + 2 < s.size() && s[i + 1] == '\r' && s[i + 2] == '\n') {
        i += 3;
      } else if (i + 1 < s.size()) {
        const size_t m = codec::char_length(s, i + 1);
        word.append(s, i + 1, m);
        in_word = true;
        i += 1 + m;
      } else {
        ++i;
      }
    } else if (c == '\'') {
      // Single quotes have no escapes, and everything up to the next quote is copied unchanged.
      const size_t close = codec::find_ascii(s, '\'', i + 1);
      if (close == Text::npos) return false;
      word.append(s, i + 1, close - i - 1);
      in_word = true;
      i = close + 1;
    } else if (c == '$' && i + 1 < s.size() && s[i + 1] == '\'') {
      i += 2;
      in_word = true;
      if (!ansi_c_quoted(s, i, word)) return false;
    } else if (c == '"' || (c == '$' && i + 1 < s.size() && s[i + 1] == '"')) {
      // $"…" is read exactly like "…"; the $ only moves i one step further.
      i += c == '$' ? 2 : 1;
      in_word = true;
      bool closed = false;
      while (i < s.size()) {
        const size_t m = codec::char_length(s, i);
        const char d = s[i];
        if (m > 1) {
          word.append(s, i, m);
          i += m;
        } else if (d == '"') {
          closed = true;
          ++i;
          break;
        } else if (d == '\\' && i + 1 < s.size() &&
                   (s[i + 1] == '"' || s[i + 1] == '\\' || s[i + 1] == '$' || s[i + 1] == '`')) {
          word += s[i + 1];
          i += 2;
        } else if (d == '\\' && i + 1 < s.size() && s[i + 1] == '\n') {
          i += 2;
        } else {
          word += d;
          ++i;
        }
      }
      if (!closed) return false;
    } else {
      word += c;
      in_word = true;
      ++i;
    }
  }
  finish();
  return true;
}

bool cmd_words(const Text& s, std::vector<Text>& words) {
  // First cmd's own pass: carets and the end of the command.
  Text line;
  bool quoted = false;
  size_t i = 0;
  while (i < s.size() && (is_blank(s[i]) || s[i] == '\n')) ++i;
  while (i < s.size()) {
    const size_t n = codec::char_length(s, i);
    const char c = s[i];
    if (n > 1) {
      line.append(s, i, n);
      i += n;
    } else if (c == '"') {
      // Quotes are copied into line so that runtime_words sees them again and groups by them.
      quoted = !quoted;
      line += c;
      ++i;
    } else if (!quoted && c == '^') {
      ++i;
      // After a caret, a CR, an LF and a CR after the LF are each skipped when present. The next
      // character is then copied literally, so a caret, a line break and & keep the & in the
      // command.
      if (i < s.size() && s[i] == '\r') ++i;
      if (i < s.size() && s[i] == '\n') {
        ++i;  // the continuation: the next line's first character is literal
        if (i < s.size() && s[i] == '\r') ++i;
      }
      // A caret at the very end adds nothing.
      if (i < s.size()) {
        const size_t m = codec::char_length(s, i);
        line.append(s, i, m);
        i += m;
      }
    } else if (!quoted && (c == '\n' || c == '&' || c == '|')) {
      break;
    } else if (c == '\n') {
      line += ' ';  // a line break inside quotes ends cmd's line; read it as a blank
      ++i;
    } else {
      line += c;
      ++i;
    }
  }
  return runtime_words(line, words);
}

}  // namespace http
