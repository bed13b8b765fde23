// The text-conversion page's buttons on the command line: the same button lines as the page.
#include <cstdio>
#include <string>

#include "cli/cli_common.h"
#include "cli/commands.h"
#include "codec/encoding_ops.h"

namespace cli {
namespace {

constexpr const char* kTextHelp =
    "Usage: moheng-cli text BUTTON [--fast] [--text T] [--gbk]\n"
    "  Puts the input into the page's input box, ticks the fast-mode box with --fast, clicks the\n"
    "  button and prints the output box (each line ends in CR LF).\n"
    "  BUTTON: url-encode url-decode url-encode-utf8 url-decode-utf8 base64-encode base64-decode\n"
    "          escape unescape unicode-encode unicode-decode utf8-encode utf8-decode digest\n";

// The input box holds lines, and the page reads them back with CR LF line ends: a line feed that
// has no carriage return before it gets one, as typing the text into the box would give.
Text as_box_text(const Text& in) {
  Text out;
  out.reserve(in.size() + in.size() / 32);
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '\n' && (i == 0 || in[i - 1] != '\r')) out.push_back('\r');
    out.push_back(in[i]);
  }
  return out;
}

}  // namespace

int run_text(std::vector<std::string> raw) {
  if (raw.empty()) {
    std::fputs(kTextHelp, stderr);
    return 2;
  }
  if (raw[0] == "--help" || raw[0] == "-h") {
    write_stdout(kTextHelp);
    return 0;
  }
  const std::string command = raw[0];
  raw.erase(raw.begin());
  const codec::EncodingButtonInfo* button = nullptr;
  for (const auto& info : codec::encoding_buttons()) {
    if (command == info.command) button = &info;
  }
  if (!button) return usage_error("unknown text command: " + command);
  Args args(std::move(raw));
  const Io io = take_io_options(args);
  const bool fast = args.flag("--fast");
  if (auto e = args.leftover_error(); !e.empty()) return usage_error(e);
  if (!args.rest().empty()) return usage_error("unexpected argument: " + args.rest().front());
  write_output(io, codec::encoding_output(button->id, as_box_text(read_input(io)), fast));
  return 0;
}

}  // namespace cli
