// The regex page's buttons on the command line: the same core calls, the same texts.
#include <cstdio>
#include <string>

#include "cli/cli_common.h"
#include "cli/command_table.h"
#include "cli/commands.h"
#include "foundation/snippet.h"
#include "regex/match_action.h"
#include "regex/regex_codegen.h"
#include "regex/regex_object.h"

namespace cli {
namespace {

// Handler for "regex match". The three page boxes start ticked, and each flag unticks one of them.
// All flags are read before leftover_error is checked, so that check only sees options this
// command did not take.
int match(Call& call) {
  Args& args = call.args;
  const Io& io = call.io;
  regex::MatchRequest request;
  request.ignore_case = !args.flag("--case-sensitive");
  request.global = !args.flag("--no-global");
  request.multiline = !args.flag("--no-multiline");
  if (auto e = args.leftover_error(); !e.empty()) return usage_error(e);
  // The single positional word is the pattern. The help asks for '--' before a pattern that begins
  // with '-'.
  if (args.rest().size() != 1) return usage_error("regex match takes one PATTERN");
  request.expression = option_text(args.rest()[0]);
  // Standard input is read only after every usage check has passed, so a usage error returns
  // without reading it.
  request.text = read_input(io);
  regex::RegexObject re;
  // An empty message means the matches are now held in re. Any other text is the page's own
  // message, and fail reports it with exit status 1.
  const Text message = regex::run_match(re, request);
  if (!message.empty()) return fail(message);
  // Match and group numbers both start at 1. For example, '(\w+)=(\d+)' on 'a=1&b=22' writes the
  // rows "1, a=1, a, 1" and "2, b=22, b, 22".
  for (int k = 1; k <= re.match_count(); ++k) {
    std::vector<Text> row{std::to_string(k), re.match_value(k)};
    for (int j = 1; j <= re.group_count(); ++j) row.push_back(re.submatch_value(k, j));
    write_row(io, row);
  }
  return 0;
}

int build(Call& call) {
  Args& args = call.args;
  auto source = args.value("--source");
  auto pieces = args.value("--pieces");
  // missing_value catches an option given without its value. The later check for absent options
  // catches an option that was left out entirely.
  if (args.missing_value()) return usage_error("--source and --pieces need a value");
  if (auto e = args.leftover_error(); !e.empty()) return usage_error(e);
  if (!args.rest().empty()) return usage_error("regex build takes no positional arguments");
  if (!source || !pieces) return usage_error("regex build needs --source S and --pieces P");
  // The comma-separated pieces are passed on as one string, and the builder splits them.
  write_output(call.io, regex::build_universal_expression(option_text(*source), option_text(*pieces)));
  return 0;
}

// The single word picks the snippet. Only the full form is given the module download address.
int codegen(Call& call) {
  Args& args = call.args;
  if (auto e = args.leftover_error(); !e.empty()) return usage_error(e);
  if (args.rest().size() != 1) return usage_error("codegen regex takes simple or full");
  const std::string& form = args.rest()[0];
  if (form == "simple") {
    write_output(call.io, regex::simple_snippet());
  } else if (form == "full") {
    write_output(call.io, regex::full_snippet(app::module_download_address()));
  } else {
    return usage_error("codegen regex takes simple or full, not " + form);
  }
  return 0;
}

}  // namespace

// The table is a function-local static, so it is built on the first call and shared by help and
// dispatch after that.
const Group& regex_group() {
  static const Group group{
      "regex",
      "The regex page.",
      {
          {"match", "PATTERN [--case-sensitive] [--no-global] [--no-multiline]",
           "the page's match button on the input; one row per match: number, match, then one cell per "
           "group ('--' before a PATTERN that starts with '-'); the page's messages go to stderr with "
           "exit status 1, and a search that hit the engine's step or time limit says so "
           "(\"匹配中止：...\"), never \"匹配失败\" (no match)",
           {{"--case-sensitive", "", "unticks 正则_大小写: case matters"},
            {"--no-global", "", "unticks 正则_全局: the first match only"},
            {"--no-multiline", "", "unticks 正则_多行: ^ and $ match at the ends of the whole input only"}},
           {"moheng-cli regex match '\\d+' --text 'a12b34'",
            "moheng-cli regex match '(\\w+)=(\\d+)' --case-sensitive --text 'a=1&b=22'"},
           match},
          {"build", "--source S --pieces P",
           "the 生成 button of the universal-expression group; prints the expression it writes",
           {{"--source", "S", "the sample text"},
            {"--pieces", "P", "comma-separated pieces of S, each of which becomes the lazy group ([\\s\\S]*?)"}},
           {"moheng-cli regex build --source '<b>price</b>' --pieces price"},
           build, false},
      },
  };
  return group;
}

// main lists this row in its codegen group, so users reach it as "codegen regex", even though its
// handler is defined in this file.
Command codegen_regex_row() {
  return {"regex", "simple|full", "正则_生成代码1 (simple) or 正则_生成代码 (full): the match subroutine snippet", {},
          {"moheng-cli codegen regex simple"}, codegen, false};
}

}  // namespace cli
