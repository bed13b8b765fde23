// The JSON page's buttons on the command line: the same core calls, the same texts. Documents run
// to hundreds of megabytes here, so input is read in large blocks, converted once (not at all when
// it is ASCII) and let go as soon as the operation has its own copy, and output leaves through one
// buffer in large writes.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "cli/cli_common.h"
#include "cli/command_table.h"
#include "cli/commands.h"
#include "codec/gbk_walk.h"
#include "codec/big_buffer.h"
#include "json/json_compress.h"
#include "json/json_document.h"
#include "json/json_ops.h"
#include "json/json_tree.h"
#include "codec/text_blocks.h"

namespace cli {
namespace {

constexpr std::size_t kBlock = std::size_t{1} << 20;

const std::string kTooDeep = "json: objects and arrays nest deeper than " + std::to_string(json::kMaxNesting) +
                             " levels; the text is refused\n";

// The input of a command in GBK: the bytes as read when they need no conversion, else the
// converted text. Commands let it go as soon as the operation has what it needs.
class Input {
 public:
  std::string_view view() const { return converted_ ? std::string_view(*converted_) : raw_.view(); }
  RawInput raw_;
  std::optional<Text> converted_;
};

// The input as it came: --text or all of standard input.
std::unique_ptr<Input> read_raw_input(const Io& io) {
  auto input = std::make_unique<Input>();
  if (io.text) {
    input->converted_ = *io.text;
  } else if (!input->raw_.read_stdin()) {
    std::fprintf(stderr, "json: cannot read standard input: %s\n", std::strerror(errno));
    return nullptr;
  }
  return input;
}

// The input as GBK text: converted from UTF-8 unless --gbk (ASCII, the same in both, as it is).
std::unique_ptr<Input> read_json_input(const Io& io) {
  std::unique_ptr<Input> input = read_raw_input(io);
  if (!input || io.gbk || codec::is_ascii(input->view())) return input;
  Text converted = codec::gbk_from_utf8(input->view());
  input->raw_ = RawInput();
  input->converted_ = std::move(converted);
  return input;
}

// Standard output through one buffer written in large pieces; a failed write is remembered and
// reported once.
class Output {
 public:
  explicit Output(const Io& io) : gbk_(io.gbk) {
    rows_.reserve(kRows + 4096);
    ready_.reserve(kBlock + kRows * 2);
  }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // GBK text, converted to UTF-8 unless --gbk.
  void text(std::string_view gbk) {
    convert_rows();
    convert(gbk);
  }
  // One row of cells: TAB between, LF at the end; backslash, TAB, CR and LF escaped in cells.
  void row(std::initializer_list<std::string_view> cells) {
    bool first = true;
    for (std::string_view cell : cells) {
      if (!first) rows_ += '\t';
      first = false;
      escape_cell(cell);
    }
    rows_ += '\n';
    if (rows_.size() >= kRows) convert_rows();
  }
  // Writes what is left; false when any write failed.
  bool finish() {
    convert_rows();
    write_ready();
    if (!ok_) std::fprintf(stderr, "json: cannot write standard output: %s\n", std::strerror(error_));
    return ok_;
  }

 private:
  static constexpr std::size_t kRows = 64 * 1024;

  void escape_cell(std::string_view cell) {
    static constexpr auto kAttention = [] {
      std::array<bool, 256> t{};
      t['\\'] = t['\t'] = t['\r'] = t['\n'] = true;
      for (int b = 0x81; b <= 0xFE; ++b) t[static_cast<std::size_t>(b)] = true;
      return t;
    }();
    std::size_t i = 0;
    while (i < cell.size()) {
      std::size_t j = i;
      while (j < cell.size() && !kAttention[static_cast<unsigned char>(cell[j])]) ++j;
      rows_.append(cell.data() + i, j - i);
      if (j == cell.size()) return;
      const char c = cell[j];
      if (codec::is_gbk_lead(static_cast<unsigned char>(c))) {
        // A trail byte may equal a backslash; the character is copied whole.
        const std::size_t len = codec::char_length(cell, j);
        rows_.append(cell.data() + j, len);
        i = j + len;
        continue;
      }
      rows_ += '\\';
      rows_ += c == '\\' ? '\\' : c == '\t' ? 't' : c == '\r' ? 'r' : 'n';
      i = j + 1;
    }
  }

  void convert_rows() {
    if (rows_.empty()) return;
    convert(rows_);
    rows_.clear();
  }

  void convert(std::string_view gbk) {
    if (gbk_) {
      ready_.append(gbk);
    } else {
      codec::utf8_from_gbk(gbk, [this](std::string_view utf8) { ready_.append(utf8); });
    }
    if (ready_.size() >= kBlock) write_ready();
  }

  void write_ready() {
    std::string_view bytes = ready_;
    while (ok_ && !bytes.empty()) {
      const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ok_ = false;
        error_ = n < 0 ? errno : EIO;
        break;
      }
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    ready_.clear();
  }

  bool gbk_;
  Text rows_;
  std::string ready_;
  bool ok_ = true;
  int error_ = 0;
};

int finish(Output& out, int status) { return out.finish() ? status : 1; }

// Parses the input; the input's memory is given back before the rows are written.
int read_document(const Io& io, json::JsonDocument& doc, bool& parsed) {
  std::unique_ptr<Input> input = read_json_input(io);
  if (!input) return 1;
  parsed = doc.parse(input->view());
  return 0;
}

int nodes(Call& call) {
  Args& args = call.args;
  const Io& io = call.io;
  if (auto e = args.leftover_error(); !e.empty() || !args.rest().empty()) {
    return usage_error(e.empty() ? "json nodes takes no arguments" : e);
  }
  json::JsonDocument doc;
  bool parsed = false;
  if (int status = read_document(io, doc, parsed)) return status;
  const json::NodeTable& table = doc.nodes();
  Output out(io);
  char depth[16], kind[16];
  for (std::size_t i = 0; i < table.size(); ++i) {
    const json::NodeText name = table.name(i);
    const json::NodeText value = table.value(i);
    const char* depth_end = std::to_chars(depth, depth + sizeof depth, table.depth(i)).ptr;
    const char* kind_end = std::to_chars(kind, kind + sizeof kind, table.kind(i)).ptr;
    out.row({name.view(), std::string_view(depth, static_cast<std::size_t>(depth_end - depth)),
             std::string_view(kind, static_cast<std::size_t>(kind_end - kind)), value.view()});
  }
  if (!out.finish()) return 1;
  if (doc.error() == json::JsonDocument::Error::too_deep) {
    std::fputs(kTooDeep.c_str(), stderr);
    return 1;
  }
  if (!parsed) {
    std::fputs("json: the text holds no object or array with members or elements\n", stderr);
    return 1;
  }
  return 0;
}

int get(Call& call) {
  Args& args = call.args;
  const Io& io = call.io;
  const bool unwrap = args.flag("--unwrap");
  const bool with_kind = args.flag("--kind");
  if (auto e = args.leftover_error(); !e.empty()) return usage_error(e);
  if (args.rest().size() != 1) return usage_error("json get takes one PATH");
  json::JsonDocument doc;
  bool parsed = false;
  if (int status = read_document(io, doc, parsed)) return status;
  if (doc.error() == json::JsonDocument::Error::too_deep) {
    std::fputs(kTooDeep.c_str(), stderr);
    return 1;
  }
  int kind = 0, number = 0;
  const Text value = doc.get_property(option_text(args.rest()[0]), &kind, &number, unwrap);
  if (number == 0) {
    std::fputs(("json: no node at " + args.rest()[0] + "\n").c_str(), stderr);
    return 1;
  }
  Output out(io);
  if (with_kind) {
    out.row({std::to_string(kind), std::to_string(number), value});
  } else {
    out.text(value);
  }
  return finish(out, 0);
}

int path(Call& call) {
  Args& args = call.args;
  const Io& io = call.io;
  if (auto e = args.leftover_error(); !e.empty()) return usage_error(e);
  if (args.rest().size() != 1) return usage_error("json path takes one node number N");
  const std::string n_text = args.rest()[0];
  std::size_t used = 0;
  long n = 0;
  try {
    n = std::stol(n_text, &used);
  } catch (...) {
    used = 0;
  }
  if (used != n_text.size() || n < 1) return usage_error("json path: N must be a node number from 1");
  json::JsonDocument doc;
  bool parsed = false;
  if (int status = read_document(io, doc, parsed)) return status;
  if (doc.error() == json::JsonDocument::Error::too_deep) {
    std::fputs(kTooDeep.c_str(), stderr);
    return 1;
  }
  // The tree stays empty when parsing reports false, so there is no item to choose.
  if (!parsed || static_cast<std::size_t>(n) > doc.nodes().size()) {
    std::fputs(("json: the tree has no item for node " + n_text + "\n").c_str(), stderr);
    return 1;
  }
  const json::TreeIndex tree = json::build_tree_index(doc.nodes());
  Output out(io);
  if (auto p = json::node_path(doc.nodes(), tree, static_cast<std::size_t>(n - 1))) out.text(*p);
  return finish(out, 0);
}

// Format and remove-escapes work through the document a piece at a time as it is converted, and
// write as they go: neither a converted copy of the input nor the whole result is ever held.
int stream(const std::string& command, const Io& io) {
  std::unique_ptr<Input> input = read_raw_input(io);
  if (!input) return 1;
  const std::string_view text = input->view();
  const bool format = command == "format";
  // Nothing is written for a document the formatter would refuse.
  if (format && !json::nesting_within_limit(text, io.gbk)) {
    std::fputs(kTooDeep.c_str(), stderr);
    return 1;
  }
  Output out(io);
  json::Formatter formatter;
  Text piece;
  bool ok = true;
  codec::for_each_gbk_piece(text, !io.gbk, [&](std::string_view gbk) {
    if (!ok) return;
    piece.clear();
    if (format) {
      ok = formatter.feed(gbk, piece);
    } else {
      piece = json::strip_escapes(gbk);
    }
    out.text(piece);
  });
  if (!out.finish()) return 1;
  if (!ok) {
    std::fputs(kTooDeep.c_str(), stderr);
    return 1;
  }
  return 0;
}

int compress(const Io& io) {
  Text result;
  {
    std::unique_ptr<Input> input = read_json_input(io);
    if (!input) return 1;
    json::Compressed r = json::compress_json(input->view());
    if (!r) {
      // The page keeps the text the minifier rejected; so does the command, and says why.
      Output out(io);
      out.text(input->view());
      if (!out.finish()) return 1;
      std::fputs(r.error == json::Compressed::Error::too_deep
                     ? kTooDeep.c_str()
                     : "json: the minifier rejected the text (an unterminated string, comment or expression)\n",
                 stderr);
      return 1;
    }
    result = std::move(r.text);
  }
  Output out(io);
  out.text(result);
  return finish(out, 0);
}

}  // namespace

const Group& json_group() {
  // Format, compress and remove-escapes take nothing but the input.
  auto whole = [](int (*body)(const std::string&, const Io&)) {
    return [body](Call& call) {
      if (auto e = call.args.leftover_error(); !e.empty()) return usage_error(e);
      if (!call.args.rest().empty()) return usage_error("json " + call.word + " takes no arguments");
      return body(call.word, call.io);
    };
  };
  auto compress_input = [](const std::string&, const Io& io) { return compress(io); };
  static const Group group{
      "json",
      "The JSON page's buttons and its document on the input.",
      {
          {"nodes", "", "one row per node, in node order: name, depth, kind, value; exit 1 when parsing reports "
                        "false (the rows read so far are still printed)",
           {}, {"moheng-cli json nodes < data.json"}, nodes},
          {"get", "PATH [--unwrap] [--kind]",
           "the value that the property look-up gives for PATH (such as a.b[0].c; '' is the root); "
           "exit 1 when no node answers",
           {{"--unwrap", "", "strings unescaped, booleans as 1/0, objects and arrays as their count, null as ''"},
            {"--kind", "", "one row: the node's kind, node number and value"}},
           {"moheng-cli json get 'data.list[0].name' < data.json",
            "moheng-cli json get data.list --unwrap --kind < data.json"},
           get},
          {"format", "", "the page's 格式化 button", {}, {"moheng-cli json format --text '{\"a\":[1,2]}'"},
           whole(stream)},
          {"compress", "", "the page's 压缩 button; text the minifier rejects is printed unchanged, with exit 1",
           {}, {"moheng-cli json compress < data.json"}, whole(compress_input)},
          {"strip-escapes", "", "the page's 去除转义 button", {},
           {"moheng-cli json strip-escapes --text '{\\\"a\\\":\\\"x\\\"}'"}, whole(stream)},
          {"path", "N", "loads the input into the tree, chooses the item of node N (1 is the root) and prints what "
                        "the path box then shows",
           {}, {"moheng-cli json path 5 < data.json"}, path},
      },
      {},
      "Objects and arrays may nest at most 512 levels deep: nodes, get, path, format and compress\n"
      "refuse deeper text with a message and exit status 1.",
  };
  return group;
}

Command codegen_json_row() {
  return {"json", "", "生成代码 of the JSON page: the access-code snippet",
          {{"--advanced", "", "高级JSON ticked: the snippet reads through the module's extended class"}},
          {"moheng-cli codegen json --advanced"},
          [](Call& call) {
            const bool advanced = call.args.flag("--advanced");
            if (auto e = call.args.leftover_error(); !e.empty()) return usage_error(e);
            if (!call.args.rest().empty()) return usage_error("codegen json takes no arguments");
            write_output(call.io, json::access_snippet(advanced));
            return 0;
          },
          false};
}

}  // namespace cli
