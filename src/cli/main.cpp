// moheng-cli: every command does what one button of the window does, with the same code.
#include <QCoreApplication>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/cli_common.h"
#include "cli/command_table.h"
#include "cli/commands.h"

namespace {

const cli::Group& codegen_group() {
  static const cli::Group group{
      "codegen",
      "The snippet buttons: each command prints the snippet that its button puts on the clipboard "
      "(nothing else).",
      {cli::codegen_request_row(), cli::codegen_regex_row(), cli::codegen_json_row(), cli::codegen_script_row(),
       cli::codegen_cipher_row()},
  };
  return group;
}

// The groups in the order the help lists them.
using GroupTable = const cli::Group& (*)();
const GroupTable kGroups[] = {
    cli::text_group,  cli::json_group, cli::regex_group,  cli::cipher_group, cli::rsa_group,
    cli::rsa2_group,  cli::http_group, cli::script_group, codegen_group,
};

std::string top_help() {
  std::string help =
      "Usage: moheng-cli GROUP COMMAND [OPTIONS]\n"
      "\n"
      "Input is the whole of standard input unless --text T is given; --gbk reads and writes GBK bytes.\n"
      "\n"
      "Groups and their commands:\n";
  for (GroupTable table : kGroups) {
    const cli::Group& g = table();
    std::string line = "  " + g.path;
    line.resize(11, ' ');
    for (const cli::Command& c : g.commands) {
      const std::string word = c.name + (c.group ? " " + c.usage : "");
      if (line.size() + 1 + word.size() > 100) {
        help += line + '\n';
        line.assign(11, ' ');
      } else if (line.back() != ' ') {
        line += ' ';
      }
      line += word;
    }
    help += line + '\n';
  }
  help +=
      "\n"
      "Exit status: 0 when the operation ran, 1 when it reported a failure or its output could not be\n"
      "written (the reason goes to stderr), 2 for a usage error.\n"
      "'moheng-cli GROUP --help' lists a group's commands with their options; 'moheng-cli GROUP COMMAND\n"
      "--help' describes one command, each of its options and examples. --version prints the version.\n"
      "\n"
      "Examples:\n"
      "  echo -n '中文 a+b' | moheng-cli text url-encode-utf8\n"
      "  moheng-cli json nodes < data.json\n"
      "  moheng-cli regex match '\\d+' --text 'a12b34'\n"
      "  moheng-cli codegen request --url https://example.com/ --target python\n";
  return help;
}

int run(std::vector<std::string> args) {
  if (args.empty()) {
    std::fputs(top_help().c_str(), stderr);
    return 2;
  }
  if (args[0] == "--help" || args[0] == "-h") {
    cli::write_stdout(top_help());
    return 0;
  }
  if (args[0] == "--version") {
    cli::write_stdout("moheng-cli 2.1.0\n");
    return 0;
  }
  for (GroupTable table : kGroups) {
    const cli::Group& g = table();
    if (args[0] == g.path) {
      args.erase(args.begin());
      return cli::run_group(g, std::move(args));
    }
  }
  return cli::usage_error("unknown group: " + args[0]);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // The script engine (QJSEngine) needs an application object; the arguments were copied above,
  // before Qt could take any of its own out of argv.
  QCoreApplication app(argc, argv);
  // Large writes: results run to hundreds of megabytes or millions of rows.
  static char out_buffer[1 << 16];
  std::setvbuf(stdout, out_buffer, _IOFBF, sizeof out_buffer);
  const int status = run(std::move(args));
  // An answer that did not reach its reader is a failure, whatever the command itself said.
  if (!cli::finish_stdout()) return status != 0 ? status : 1;
  return status;
}
