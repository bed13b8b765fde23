// The JSON page's buttons on the command line: the same core calls, the same texts.
#include <cstdio>
#include <string>

#include "cli/cli_common.h"
#include "cli/commands.h"
#include "json/json_document.h"
#include "json/json_compress.h"
#include "json/json_ops.h"
#include "json/json_tree.h"

namespace cli {
namespace {

constexpr const char* kJsonHelp =
    "Usage: moheng-cli json COMMAND [--text T] [--gbk]\n"
    "  nodes                    one row per node: name, depth, kind, value\n"
    "  get PATH [--unwrap] [--kind]  the value at PATH (with --kind: kind, node number, value)\n"
    "  format                   the page's format button\n"
    "  compress                 the page's compress button\n"
    "  strip-escapes            the page's remove-escapes button\n"
    "  path N                   the path box after choosing the tree item of node N (1 is the root)\n";

int nodes(Args& args, const Io& io) {
  if (auto e = args.leftover_error(); !e.empty() || !args.rest().empty()) {
    return usage_error(e.empty() ? "json nodes takes no arguments" : e);
  }
  json::JsonDocument doc;
  const bool parsed = doc.parse(read_input(io));
  const json::NodeTable& table = doc.nodes();
  for (std::size_t i = 0; i < table.size(); ++i) {
    write_row(io, {Text(table.name(i)), std::to_string(table.depth(i)), std::to_string(table.kind(i)),
                   Text(table.value(i))});
  }
  if (!parsed) {
    std::fputs("json: the text holds no object or array with members or elements\n", stderr);
    return 1;
  }
  return 0;
}

int get(Args& args, const Io& io) {
  const bool unwrap = args.flag("--unwrap");
  const bool with_kind = args.flag("--kind");
  if (auto e = args.leftover_error(); !e.empty()) return usage_error(e);
  if (args.rest().size() != 1) return usage_error("json get takes one PATH");
  json::JsonDocument doc;
  doc.parse(read_input(io));
  int kind = 0, number = 0;
  const Text value = doc.get_property(option_text(args.rest()[0]), &kind, &number, unwrap);
  if (number == 0) {
    std::fputs(("json: no node at " + args.rest()[0] + "\n").c_str(), stderr);
    return 1;
  }
  if (with_kind) {
    write_row(io, {std::to_string(kind), std::to_string(number), value});
  } else {
    write_output(io, value);
  }
  return 0;
}

int path(Args& args, const Io& io) {
  if (auto e = args.leftover_error(); !e.empty()) return usage_error(e);
  if (args.rest().size() != 1) return usage_error("json path takes one node number N");
  const std::string& n_text = args.rest()[0];
  std::size_t used = 0;
  long n = 0;
  try {
    n = std::stol(n_text, &used);
  } catch (...) {
    used = 0;
  }
  if (used != n_text.size() || n < 1) return usage_error("json path: N must be a node number from 1");
  json::JsonDocument doc;
  // The tree stays empty when parsing reports false, so there is no item to choose.
  if (!doc.parse(read_input(io)) || static_cast<std::size_t>(n) > doc.nodes().size()) {
    std::fputs(("json: the tree has no item for node " + n_text + "\n").c_str(), stderr);
    return 1;
  }
  const json::TreeIndex tree = json::build_tree_index(doc.nodes());
  if (auto p = json::node_path(doc.nodes(), tree, static_cast<std::size_t>(n - 1))) write_output(io, *p);
  return 0;
}

}  // namespace

int run_json(std::vector<std::string> raw) {
  if (raw.empty()) {
    std::fputs(kJsonHelp, stderr);
    return 2;
  }
  if (raw[0] == "--help" || raw[0] == "-h") {
    write_stdout(kJsonHelp);
    return 0;
  }
  const std::string command = raw[0];
  raw.erase(raw.begin());
  Args args(std::move(raw));
  const Io io = take_io_options(args);
  if (command == "nodes") return nodes(args, io);
  if (command == "get") return get(args, io);
  if (command == "path") return path(args, io);
  if (command != "format" && command != "compress" && command != "strip-escapes") {
    return usage_error("unknown json command: " + command);
  }
  if (auto e = args.leftover_error(); !e.empty()) return usage_error(e);
  if (!args.rest().empty()) return usage_error("json " + command + " takes no arguments");
  const Text input = read_input(io);
  if (command == "format") {
    write_output(io, json::JsonDocument::format(input));
  } else if (command == "strip-escapes") {
    write_output(io, json::strip_escapes(input));
  } else {
    auto r = json::compress_json(input);
    // The page keeps the text the minifier rejected; so does the command, and says so.
    write_output(io, r ? *r : input);
    if (!r) {
      std::fputs("json: the minifier rejected the text (an unterminated string, comment or expression)\n", stderr);
      return 1;
    }
  }
  return 0;
}

int run_codegen_json(std::vector<std::string> raw) {
  Args args(std::move(raw));
  if (args.flag("--help")) {
    write_stdout("Usage: moheng-cli codegen json [--advanced]\n");
    return 0;
  }
  const bool advanced = args.flag("--advanced");
  const Io io = take_io_options(args);
  if (auto e = args.leftover_error(); !e.empty()) return usage_error(e);
  if (!args.rest().empty()) return usage_error("codegen json takes no arguments");
  write_output(io, json::access_snippet(advanced));
  return 0;
}

}  // namespace cli
