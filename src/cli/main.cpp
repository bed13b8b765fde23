// moheng-cli: every command does what one button of the window does, with the same code.
#include <QCoreApplication>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/cli_common.h"
#include "cli/commands.h"

namespace {

const char kHelp[] =
    "Usage: moheng-cli GROUP COMMAND [OPTIONS]\n"
    "\n"
    "Input is the whole of standard input unless --text T is given; --gbk reads and writes GBK bytes.\n"
    "\n"
    "Groups:\n"
    "  text     url-encode url-decode url-encode-utf8 url-decode-utf8 base64-encode base64-decode\n"
    "           escape unescape unicode-encode unicode-decode utf8-encode utf8-decode digest [--fast]\n"
    "  json     nodes | get PATH [--unwrap] [--kind] | format | compress | strip-escapes | path N\n"
    "  regex    match PATTERN [--case-sensitive] [--no-global] [--no-multiline] | build --source S --pieces P\n"
    "  cipher   encrypt|decrypt --alg AES|DES|3DES --mode M --padding P --key K [--iv V] ...\n"
    "           search encrypt|decrypt ... | precise --item ITEM --key K ...\n"
    "  rsa      encrypt (--key TEXT | --key-file FILE) [--hex]\n"
    "  rsa2     encrypt --exponent E --modulus HEX [--base64]\n"
    "  http     send [field options] [--print PARTS] | assemble [field options] | analyze\n"
    "  script   load FILE | run FILE --call CALL [--engine system|v8] | format|compress|pack|unpack|jsfuck\n"
    "  codegen  request | regex simple|full | json [--advanced] | script --form N --label L | cipher ...\n"
    "\n"
    "Exit status: 0 when the operation ran, 1 when it reported a failure or its output could not be\n"
    "written (the reason goes to stderr), 2 for a usage error.\n"
    "'moheng-cli GROUP --help' lists a group's commands.\n";

struct Group {
  const char* name;
  cli::Command run;
};

const Group kGroups[] = {
    {"text", cli::run_text},     {"json", cli::run_json}, {"regex", cli::run_regex},
    {"cipher", cli::run_cipher}, {"rsa", cli::run_rsa},   {"rsa2", cli::run_rsa2},
    {"http", cli::run_http},     {"script", cli::run_script},
};

const Group kCodegen[] = {
    {"request", cli::run_codegen_request}, {"regex", cli::run_codegen_regex},   {"json", cli::run_codegen_json},
    {"script", cli::run_codegen_script},   {"cipher", cli::run_codegen_cipher},
};

int run(std::vector<std::string> args) {
  if (args.empty()) {
    std::fputs(kHelp, stderr);
    return 2;
  }
  if (args[0] == "--help" || args[0] == "-h") {
    cli::write_stdout(kHelp);
    return 0;
  }
  if (args[0] == "--version") {
    cli::write_stdout("moheng-cli 2.1.0\n");
    return 0;
  }
  const std::string group = args[0];
  args.erase(args.begin());
  if (group == "codegen") {
    if (args.empty() || args[0] == "--help") {
      cli::write_usage("Usage: moheng-cli codegen request|regex|json|script|cipher [OPTIONS]\n", args.empty());
      return args.empty() ? 2 : 0;
    }
    const std::string subject = args[0];
    args.erase(args.begin());
    for (const Group& g : kCodegen) {
      if (subject == g.name) return g.run(args);
    }
    return cli::usage_error("unknown codegen subject: " + subject);
  }
  for (const Group& g : kGroups) {
    if (group == g.name) return g.run(args);
  }
  return cli::usage_error("unknown group: " + group);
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
