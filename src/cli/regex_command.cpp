// The regex page's buttons on the command line: the same core calls, the same texts.
#include <cstdio>
#include <string>

#include "cli/cli_common.h"
#include "cli/commands.h"
#include "foundation/snippet.h"
#include "regex/match_action.h"
#include "regex/regex_codegen.h"
#include "regex/regex_object.h"

namespace cli {
namespace {

constexpr const char* kRegexHelp =
    "Usage: moheng-cli regex COMMAND [--text T] [--gbk]\n"
    "  match PATTERN [--case-sensitive] [--no-global] [--no-multiline]\n"
    "                           the page's match button on the input; one row per match:\n"
    "                           number, match, then one cell per group ('--' before a PATTERN\n"
    "                           that starts with '-'); the page's messages go to stderr with\n"
    "                           exit status 1, and a search that hit the engine's step or time\n"
    "                           limit says so (\"匹配中止：...\"), never \"匹配失败\" (no match)\n"
    "  build --source S --pieces P\n"
    "                           the universal-expression builder; prints the expression\n";

// Arguments after a lone "--" are positional even when they start with "-".
std::vector<std::string> split_positional(std::vector<std::string>& raw) {
  std::vector<std::string> tail;
  for (size_t k = 0; k < raw.size(); ++k) {
    if (raw[k] == "--") {
      tail.assign(raw.begin() + static_cast<long>(k) + 1, raw.end());
      raw.resize(k);
      break;
    }
  }
  return tail;
}

int match(std::vector<std::string> raw) {
  std::vector<std::string> positional = split_positional(raw);
  Args args(std::move(raw));
  const Io io = take_io_options(args);
  regex::MatchRequest request;
  request.ignore_case = !args.flag("--case-sensitive");
  request.global = !args.flag("--no-global");
  request.multiline = !args.flag("--no-multiline");
  if (auto e = args.leftover_error(); !e.empty()) return usage_error(e);
  positional.insert(positional.begin(), args.rest().begin(), args.rest().end());
  if (positional.size() != 1) return usage_error("regex match takes one PATTERN");
  request.expression = option_text(positional[0]);
  request.text = read_input(io);
  regex::RegexObject re;
  const Text message = regex::run_match(re, request);
  if (!message.empty()) return fail(message);
  for (int k = 1; k <= re.match_count(); ++k) {
    std::vector<Text> row{std::to_string(k), re.match_value(k)};
    for (int j = 1; j <= re.group_count(); ++j) row.push_back(re.submatch_value(k, j));
    write_row(io, row);
  }
  return 0;
}

int build(std::vector<std::string> raw) {
  Args args(std::move(raw));
  const Io io = take_io_options(args);
  auto source = args.value("--source");
  auto pieces = args.value("--pieces");
  if (args.missing_value()) return usage_error("--source and --pieces need a value");
  if (auto e = args.leftover_error(); !e.empty()) return usage_error(e);
  if (!args.rest().empty()) return usage_error("regex build takes no positional arguments");
  if (!source || !pieces) return usage_error("regex build needs --source S and --pieces P");
  write_output(io, regex::build_universal_expression(option_text(*source), option_text(*pieces)));
  return 0;
}

}  // namespace

int run_regex(std::vector<std::string> raw) {
  if (raw.empty()) {
    std::fputs(kRegexHelp, stderr);
    return 2;
  }
  if (raw[0] == "--help" || raw[0] == "-h") {
    write_stdout(kRegexHelp);
    return 0;
  }
  const std::string command = raw[0];
  raw.erase(raw.begin());
  if (command == "match") return match(std::move(raw));
  if (command == "build") return build(std::move(raw));
  return usage_error("unknown regex command: " + command);
}

int run_codegen_regex(std::vector<std::string> raw) {
  Args args(std::move(raw));
  if (args.flag("--help")) {
    write_stdout("Usage: moheng-cli codegen regex simple|full\n");
    return 0;
  }
  const Io io = take_io_options(args);
  if (auto e = args.leftover_error(); !e.empty()) return usage_error(e);
  if (args.rest().size() != 1) return usage_error("codegen regex takes simple or full");
  const std::string& form = args.rest()[0];
  if (form == "simple") {
    write_output(io, regex::simple_snippet());
  } else if (form == "full") {
    write_output(io, regex::full_snippet(app::module_download_address()));
  } else {
    return usage_error("codegen regex takes simple or full, not " + form);
  }
  return 0;
}

}  // namespace cli
