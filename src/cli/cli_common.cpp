#include "cli/cli_common.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>

#include "codec/gbk_walk.h"
#include "codec/qt_text.h"

namespace cli {

bool Args::flag(const std::string& name) {
  for (auto it = args_.begin(); it != args_.end(); ++it) {
    if (*it == name) {
      args_.erase(it);
      return true;
    }
  }
  return false;
}

std::optional<std::string> Args::value(const std::string& name) {
  for (auto it = args_.begin(); it != args_.end(); ++it) {
    if (*it == name) {
      if (std::next(it) == args_.end()) {
        missing_value_ = true;
        args_.erase(it);
        return std::nullopt;
      }
      std::string v = *std::next(it);
      args_.erase(it, it + 2);
      return v;
    }
    if (it->rfind(name + "=", 0) == 0) {
      std::string v = it->substr(name.size() + 1);
      args_.erase(it);
      return v;
    }
  }
  return std::nullopt;
}

std::string Args::leftover_error() const {
  if (missing_value_) return "an option is missing its value";
  for (const std::string& a : args_) {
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

Text read_input(const Io& io) {
  std::string raw;
  if (io.text) {
    raw = *io.text;
  } else {
    raw.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  }
  if (io.gbk) return raw;
  return codec::gbk(raw);
}

Text option_text(const std::string& utf8_value) { return codec::gbk(utf8_value); }

namespace {

// The first error a write to standard output met (0 while all went well).
int g_stdout_error = 0;

}  // namespace

void write_stdout(std::string_view bytes) {
  if (g_stdout_error != 0 || bytes.empty()) return;
  errno = 0;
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
  if (g_stdout_error == 0 && std::ferror(stdout)) g_stdout_error = EIO;
  if (g_stdout_error == 0) return true;
  std::fprintf(stderr, "moheng-cli: cannot write the output: %s\n", std::strerror(g_stdout_error));
  return false;
}

void write_output(const Io& io, const Text& text) {
  write_stdout(io.gbk ? text : codec::utf8(text));
  flush_stdout();
}

void write_part(const Io& io, const std::string& name, const Text& text) {
  write_stdout("== " + name + "\n");
  write_output(io, text);
  write_stdout("\n");
  flush_stdout();
}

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
  write_output(io, line);
}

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
