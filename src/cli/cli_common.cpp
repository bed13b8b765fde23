/*
 * Shared plumbing for the command-line tool. Options are read and erased from an argument list,
 * and input comes from --text or standard input, turned into GBK unless --gbk is given. Output
 * goes out as UTF-8 or raw GBK through one buffered standard-output writer. That writer keeps the
 * first write error in file-level state, so later writes are dropped and finish_stdout reports the
 * error once at the end. A command reads all its flags and values before calling leftover_error,
 * which relies on every recognized option having been erased.
 */
#include "cli/cli_common.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "codec/gbk_walk.h"
#include "codec/qt_text.h"
#include "codec/unicode_units.h"
#include "codec/big_buffer.h"

namespace cli {

const std::vector<Option>& common_options() {
  static const std::vector<Option> options{
      {"--text", "T", "the input, in place of standard input"},
      {"--gbk", "", "the input is read and the output written as GBK bytes, unconverted"},
  };
  return options;
}

// Everything after the first "--" is positional: the "--" is erased and options_end_ stops option
// search there, so {"-x","--","--gbk"} becomes {"-x","--gbk"} with options_end_ 1, and "--gbk" is
// never taken as a flag.
Args::Args(std::vector<std::string> args, const std::vector<Option>& declared)
    : args_(std::move(args)), options_end_(args_.size()), declared_(&declared) {
  for (std::size_t i = 0; i < args_.size(); ++i) {
    if (args_[i] == "--") {
      args_.erase(args_.begin() + static_cast<std::ptrdiff_t>(i));
      options_end_ = i;
      break;
    }
  }
}

// A flag matches a table entry with an empty value description, an option one with a non-empty
// one. Reading a name found in neither the command's table nor the common table aborts, as a
// programming error rather than bad user input.
void Args::check_declared(const std::string& name, bool takes_value) const {
  for (const std::vector<Option>* list : {declared_, &common_options()}) {
    for (const Option& o : *list) {
      if (o.name == name && o.value.empty() != takes_value) return;
    }
  }
  std::fprintf(stderr, "moheng-cli: internal error: %s %s is read but not declared in the command's table\n",
               takes_value ? "option" : "flag", name.c_str());
  std::abort();
}

// Only the first occurrence is erased; a repeated flag stays behind and leftover_error reports it
// as an unknown option.
bool Args::flag(const std::string& name) {
  check_declared(name, false);
  for (std::size_t i = 0; i < options_end_; ++i) {
    if (args_[i] == name) {
      args_.erase(args_.begin() + static_cast<std::ptrdiff_t>(i));
      --options_end_;
      return true;
    }
  }
  return false;
}

// Accepts both "--text T" and "--text=T"; the first match is erased with its value.
std::optional<std::string> Args::value(const std::string& name) {
  check_declared(name, true);
  for (std::size_t i = 0; i < options_end_; ++i) {
    const auto at = args_.begin() + static_cast<std::ptrdiff_t>(i);
    if (args_[i] == name) {
      // A name that is the last argument before options_end_ has no value: it is dropped and
      // missing_value_ set, so a positional argument after "--" is never taken as its value.
      if (i + 1 == options_end_) {
        missing_value_ = true;
        args_.erase(at);
        --options_end_;
        return std::nullopt;
      }
      std::string v = args_[i + 1];
      args_.erase(at, at + 2);
      options_end_ -= 2;
      return v;
    }
    if (args_[i].rfind(name + "=", 0) == 0) {
      std::string v = args_[i].substr(name.size() + 1);
      args_.erase(at);
      --options_end_;
      return v;
    }
  }
  return std::nullopt;
}

std::string Args::leftover_error() const {
  if (missing_value_) return "an option is missing its value";
  for (std::size_t i = 0; i < options_end_; ++i) {
    const std::string& a = args_[i];
    // A lone "-" is left alone, since only arguments longer than one character that start with '-'
    // count as options.
    if (a.size() > 1 && a[0] == '-') return "unknown option: " + a;
  }
  return {};
}

Io take_io_options(Args& args) {
  Io io;
  io.gbk = args.flag("--gbk");
  io.text = args.value("--text");
  return io;
}

bool RawInput::read_stdin() {
  constexpr std::size_t kBlock = std::size_t{1} << 20;
  struct stat st {};
  // A file's size is known: room for all of it (and one byte to see the end) is made once.
  if (fstat(STDIN_FILENO, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    // The extra byte lets the first read fill the whole file and the next read return 0 without
    // any growth.
    codec::reserve_large(bytes_, static_cast<std::size_t>(st.st_size) + 1);
    bytes_.resize(static_cast<std::size_t>(st.st_size) + 1);
  } else {
    bytes_.resize(kBlock);
  }
  std::size_t size = 0;
  for (;;) {
    // A full buffer grows to at least twice its size or one more block, and is resized to the
    // capacity reserve_large actually gave so read can use all of it.
    if (size == bytes_.size()) {
      codec::reserve_large(bytes_, std::max(bytes_.size() * 2, size + kBlock));
      bytes_.resize(bytes_.capacity());
    }
    const ssize_t n = ::read(STDIN_FILENO, bytes_.data() + size, bytes_.size() - size);
    if (n > 0) {
      size += static_cast<std::size_t>(n);
    } else if (n == 0) {
      bytes_.resize(size);
      return true;
    } else if (errno != EINTR) {
      bytes_.resize(size);
      return false;
    }
  }
}

namespace {

[[noreturn]] void input_failed() {
  std::fprintf(stderr, "moheng-cli: cannot read standard input: %s\n", std::strerror(errno));
  std::exit(1);
}

}  // namespace

// Stops at size bytes or at end of input, so a shorter block means the input ended; a read error
// ends the process with status 1.
void read_stdin_block(std::string& block, std::size_t size) {
  block.resize(size);
  std::size_t have = 0;
  while (have < size) {
    const ssize_t n = ::read(STDIN_FILENO, block.data() + have, size - have);
    if (n > 0) {
      have += static_cast<std::size_t>(n);
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      input_failed();
    }
  }
  block.resize(have);
}

// 0 stands for unknown as well as empty: pipes, terminals and empty files all give 0.
std::size_t stdin_file_size() {
  struct stat st {};
  if (fstat(STDIN_FILENO, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) return static_cast<std::size_t>(st.st_size);
  return 0;
}

Text read_input(const Io& io) {
  // --text arrives as UTF-8 on the command line and is converted to GBK unless --gbk says it
  // already is GBK.
  if (io.text) return io.gbk ? *io.text : codec::gbk(*io.text);
  RawInput input;
  if (!input.read_stdin()) input_failed();
  if (io.gbk) return input.take();
  return codec::gbk(input.view());
}

Text option_text(const std::string& utf8_value) { return codec::gbk(utf8_value); }

namespace {

// The first error a write to standard output met (0 while all went well).
int g_stdout_error = 0;

constexpr std::size_t kPiece = std::size_t{1} << 20;

}  // namespace

void write_stdout(std::string_view bytes) {
  if (g_stdout_error != 0 || bytes.empty()) return;
  errno = 0;
  // A short write that leaves errno at 0 is recorded as EIO, so the saved error is never 0 after a
  // failure.
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) g_stdout_error = errno ? errno : EIO;
}

void flush_stdout() {
  if (g_stdout_error != 0) return;
  errno = 0;
  if (std::fflush(stdout) != 0) g_stdout_error = errno ? errno : EIO;
}

void write_usage(std::string_view text, bool on_stderr) {
  if (on_stderr) {
    std::fwrite(text.data(), 1, text.size(), stderr);
  } else {
    write_stdout(text);
  }
}

bool finish_stdout() {
  flush_stdout();
  // ferror also catches an error stdio recorded on the stream without any call here seeing a
  // failed return.
  if (g_stdout_error == 0 && std::ferror(stdout)) g_stdout_error = EIO;
  if (g_stdout_error == 0) return true;
  std::fprintf(stderr, "moheng-cli: cannot write the output: %s\n", std::strerror(g_stdout_error));
  return false;
}

void write_text(const Io& io, std::string_view text) {
  if (io.gbk) {
    write_stdout(text);
    return;
  }
  // Converted a piece at a time into one buffer kept for the process: a result written in many small
  // pieces would otherwise take fresh memory for each.
  static std::string utf8;
  for (std::size_t at = 0; at < text.size();) {
    // Converted in pieces bounded by kPiece, with the cut placed by codec::low_byte_piece_end; the
    // static utf8 buffer is reused for every piece.
    const std::size_t end = codec::low_byte_piece_end(text, at, kPiece);
    codec::units::gbk_to_utf8(text.substr(at, end - at), utf8);
    write_stdout(utf8);
    at = end;
  }
}

void write_output(const Io& io, const Text& text) {
  write_text(io, text);
  flush_stdout();
}

void write_part(const Io& io, const std::string& name, const Text& text) {
  write_stdout("== " + name + "\n");
  write_output(io, text);
  write_stdout("\n");
  flush_stdout();
}

// Cells are tab-separated and escaped so one row stays one line: the cell a<TAB>b is written as
// a\tb, and a backslash becomes two.
void write_row(const Io& io, const std::vector<Text>& cells) {
  Text line;
  for (size_t i = 0; i < cells.size(); ++i) {
    if (i) line += '\t';
    const Text& cell = cells[i];
    // By character: the trail byte of a Chinese character may equal a backslash.
    for (size_t k = 0; k < cell.size();) {
      const size_t len = codec::char_length(cell, k);
      const char c = cell[k];
      if (len > 1) {
        line.append(cell, k, len);
      } else if (c == '\\') {
        line += "\\\\";
      } else if (c == '\t') {
        line += "\\t";
      } else if (c == '\r') {
        line += "\\r";
      } else if (c == '\n') {
        line += "\\n";
      } else {
        line += c;
      }
      k += len;
    }
  }
  line += '\n';
  // Rows stay in the output buffer (flushed when it fills and at the end): one system call for
  // each of millions of rows would cost more than finding them.
  write_stdout(io.gbk ? line : codec::utf8(line));
}

// Line breaks become spaces so the message stays on one stderr line; the status 1 differs from
// usage_error's 2.
int fail(const Text& message) {
  std::string m = codec::utf8(message);
  for (char& c : m) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  std::fprintf(stderr, "%s\n", m.c_str());
  return 1;
}

int usage_error(const std::string& message) {
  std::fprintf(stderr, "moheng-cli: %s\n", message.c_str());
  return 2;
}

}  // namespace cli
