#include "cli/cli_common.h"

#include <cstdio>
#include <iostream>
#include <iterator>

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

void write_output(const Io& io, const Text& text) {
  const std::string out = io.gbk ? text : codec::utf8(text);
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
}

void write_part(const Io& io, const std::string& name, const Text& text) {
  std::fputs(("== " + name + "\n").c_str(), stdout);
  write_output(io, text);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void write_row(const Io& io, const std::vector<Text>& cells) {
  Text line;
  for (size_t i = 0; i < cells.size(); ++i) {
    if (i) line += '\t';
    for (char c : cells[i]) {
      switch (c) {
        case '\\': line += "\\\\"; break;
        case '\t': line += "\\t"; break;
        case '\r': line += "\\r"; break;
        case '\n': line += "\\n"; break;
        default: line += c;
      }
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
