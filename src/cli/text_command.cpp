// The text-conversion page's buttons on the command line: the same button lines as the page.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>
#include <utility>

#include "cli/cli_common.h"
#include "cli/command_table.h"
#include "cli/commands.h"
#include "codec/codecs.h"
#include "codec/encoding_ops.h"
#include "codec/big_buffer.h"

namespace cli {
namespace {

const char* const kTextNotes =
    "Without --gbk the input is UTF-8 text: it is converted to GBK and a CR is put before every LF\n"
    "that has none, as typing it into the box would; the output is converted back to UTF-8, and a\n"
    "decoded text ends at its first zero byte, as the box shows it.\n"
    "With --gbk the input's bytes go to the button exactly as they are (nothing converted, no CR\n"
    "added) and the output's bytes are written as they are, decoded zero bytes included. So a file\n"
    "is encoded with   moheng-cli text base64-encode --gbk <FILE       (one Base64 line, CR LF)\n"
    "             or   moheng-cli text base64-encode --fast --gbk <FILE (64-character lines, each\n"
    "                  ending in CR LF, then one more CR LF)\n"
    "and decoded with  moheng-cli text base64-decode --fast --gbk <B64  (the file's bytes, then CR LF;\n"
    "                  blanks, tabs, CR and LF in the input are skipped; any other character outside\n"
    "                  the alphabet, or a misplaced =, gives an empty output line).\n"
    "The fast encoder's output decodes back to the file: drop the last two bytes (the closing CR LF)\n"
    "of the decoder's output.";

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

// Puts the input into the box, ticks the fast-mode box as asked and clicks the button.
int click(codec::EncodingButton id, Call& call) {
  Args& args = call.args;
  const Io& io = call.io;
  const bool fast = args.flag("--fast");
  if (auto e = args.leftover_error(); !e.empty()) return usage_error(e);
  if (!args.rest().empty()) return usage_error("unexpected argument: " + args.rest().front());
  // GBK bytes are not typed into the box: they go to the button as they are, and decoded bytes come
  // back whole, so any file passes through.
  const bool base64 = id == codec::EncodingButton::Base64Encode || id == codec::EncodingButton::Base64Decode;
  if (io.gbk && fast && base64 && !io.text) {
    stream_fast_base64(id == codec::EncodingButton::Base64Encode);
    return 0;
  }
  Text input = read_input(io);
  if (!io.gbk) input = as_box_text(std::move(input));
  // The lines go to the output as they are made: the hexadecimal lines alone reach twice the input.
  codec::write_encoding_output(id, input, fast, io.gbk, [&io](std::string_view piece) { write_text(io, piece); });
  flush_stdout();
  return 0;
}

}  // namespace

const Group& text_group() {
  // What the command line adds to each button of the page: an example and, for a button with
  // options of its own, those options and the handler that reads them in place of a plain click.
  struct ButtonRow {
    const char* command;
    const char* example;
    std::vector<Option> options = {};
    Handler run = nullptr;
  };
  static const ButtonRow kRows[] = {
      {"url-encode", "moheng-cli text url-encode --text '中文 a+b'"},
      {"url-decode", "moheng-cli text url-decode --text '%D6%D0%CE%C4%20a%2Bb'"},
      {"url-encode-utf8", "echo -n '中文 a+b' | moheng-cli text url-encode-utf8"},
      {"url-decode-utf8", "moheng-cli text url-decode-utf8 --text '%E4%B8%AD%E6%96%87%20a%2Bb'"},
      {"base64-encode", "moheng-cli text base64-encode --fast --gbk < data.json"},
      {"base64-decode", "moheng-cli text base64-decode --text '1tDOxCBhK2I='"},
      {"escape", "moheng-cli text escape --text '中文 a+b'"},
      {"unescape", "moheng-cli text unescape --text '%u4E2D%u6587%20a+b'"},
      {"unicode-encode", "moheng-cli text unicode-encode --text '中文'"},
      {"unicode-decode", "moheng-cli text unicode-decode --text '&#20013;&#25991;'"},
      {"utf8-encode", "moheng-cli text utf8-encode --text '你好'"},
      {"utf8-decode", "moheng-cli text utf8-decode --text '浣犲ソ'"},
      {"digest", "moheng-cli text digest --text 'abc'"},
  };
  static const Group group = [] {
    Group g{"text", "The text-conversion page: each command puts the input into the input box, ticks the fast-mode "
                    "box with --fast, clicks its button and prints the output box (each line ends in CR LF).",
            {}, {}, kTextNotes};
    for (const codec::EncodingButtonInfo& info : codec::encoding_buttons()) {
      const ButtonRow* extra = nullptr;
      for (const ButtonRow& row : kRows) {
        if (info.command == std::string_view(row.command)) extra = &row;
      }
      Command c;
      c.name = info.command;
      c.about = std::string("the page's ") + info.caption + " button";
      if (std::string_view(info.caption) != info.object_name) c.about += std::string(" (") + info.object_name + ")";
      c.options = {{"--fast", "", "ticks the fast-mode box (it changes the URL and Base64 buttons only)"}};
      if (extra) {
        c.examples = {extra->example};
        c.options.insert(c.options.end(), extra->options.begin(), extra->options.end());
      }
      const codec::EncodingButton id = info.id;
      c.run = extra && extra->run ? extra->run : Handler([id](Call& call) { return click(id, call); });
      g.commands.push_back(std::move(c));
    }
    return g;
  }();
  return group;
}

}  // namespace cli
