// The text-conversion page's buttons on the command line: the same button lines as the page.
#include <cstdio>
#include <string>
#include <utility>

#include "cli/cli_common.h"
#include "cli/commands.h"
#include "codec/codecs.h"
#include "codec/encoding_ops.h"
#include "codec/big_buffer.h"

namespace cli {
namespace {

constexpr const char* kTextHelp =
    "Usage: moheng-cli text BUTTON [--fast] [--text T] [--gbk]\n"
    "  Puts the input into the page's input box, ticks the fast-mode box with --fast, clicks the\n"
    "  button and prints the output box (each line ends in CR LF).\n"
    "  BUTTON: url-encode url-decode url-encode-utf8 url-decode-utf8 base64-encode base64-decode\n"
    "          escape unescape unicode-encode unicode-decode utf8-encode utf8-decode digest\n"
    "  Without --gbk the input is UTF-8 text: it is converted to GBK and a CR is put before every LF\n"
    "  that has none, as typing it into the box would; the output is converted back to UTF-8, and a\n"
    "  decoded text ends at its first zero byte, as the box shows it.\n"
    "  With --gbk the input's bytes go to the button exactly as they are (nothing converted, no CR\n"
    "  added) and the output's bytes are written as they are, decoded zero bytes included. So a file\n"
    "  is encoded with   moheng-cli text base64-encode --gbk <FILE       (one Base64 line, CR LF)\n"
    "               or   moheng-cli text base64-encode --fast --gbk <FILE (64-character lines, each\n"
    "                    ending in CR LF, then one more CR LF)\n"
    "  and decoded with  moheng-cli text base64-decode --fast --gbk <B64  (the file's bytes, then CR LF;\n"
    "                    blanks, tabs, CR and LF in the input are skipped; any other character outside\n"
    "                    the alphabet, or a misplaced =, gives an empty output line).\n"
    "  The fast encoder's output decodes back to the file: drop the last two bytes (the closing CR LF)\n"
    "  of the decoder's output.\n";

// The input box holds lines, and the page reads them back with CR LF line ends: a line feed that
// has no carriage return before it gets one, as typing the text into the box would give.
Text as_box_text(Text in) {
  if (in.find('\n') == Text::npos) return in;
  Text out;
  out.reserve(in.size() + in.size() / 32);
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '\n' && (i == 0 || in[i - 1] != '\r')) out.push_back('\r');
    out.push_back(in[i]);
  }
  return out;
}

// The fast Base64 pair on --gbk standard input, a block at a time: the same bytes as the button on
// the whole input, without holding the input (nor, when encoding, the output) whole.
void stream_fast_base64(bool encode) {
  // Whole 64-character lines, so blocks join seamlessly; small enough to stay in the processor's cache.
  constexpr size_t kBlock = 48 * 4096;
  std::string in;
  if (encode) {
    Text out;
    for (;;) {
      read_stdin_block(in, kBlock);
      out.clear();
      codec::append_base64_lines(in, out);
      if (in.size() < kBlock) out += "\r\n";
      write_stdout(out);
      if (in.size() < kBlock) break;
    }
  } else {
    // A character outside the alphabet anywhere empties the result, so the result is held whole.
    Text decoded;
    codec::reserve_large(decoded, stdin_file_size() / 4 * 3 + 8);
    codec::Base64FastDecoder decoder;
    bool ok = true;
    do {
      read_stdin_block(in, kBlock);
      ok = decoder.feed(in, decoded);
    } while (ok && in.size() == kBlock);
    if (!ok || !decoder.finish(decoded)) decoded.clear();
    decoded += "\r\n";
    write_stdout(decoded);
  }
  flush_stdout();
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
  // GBK bytes are not typed into the box: they go to the button as they are, and decoded bytes come
  // back whole, so any file passes through.
  const bool base64 = button->id == codec::EncodingButton::Base64Encode || button->id == codec::EncodingButton::Base64Decode;
  if (io.gbk && fast && base64 && !io.text) {
    stream_fast_base64(button->id == codec::EncodingButton::Base64Encode);
    return 0;
  }
  Text input = read_input(io);
  if (!io.gbk) input = as_box_text(std::move(input));
  // The lines go to the output as they are made: the hexadecimal lines alone reach twice the input.
  codec::write_encoding_output(button->id, input, fast, io.gbk, [&io](std::string_view piece) { write_text(io, piece); });
  flush_stdout();
  return 0;
}

}  // namespace cli
