// The JavaScript page on the command line: load, run, the tool-strip transforms and the call
// code generator, through the same workbench core the window uses.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cli/cli_common.h"
#include "cli/commands.h"
#include "codec/qt_text.h"
#include "foundation/paths.h"
#include "foundation/settings.h"
#include "foundation/snippet.h"
#include "http/request_assembly.h"
#include "script/call_codegen.h"
#include "script/deobfuscate.h"
#include "script/script_io.h"
#include "script/transforms.h"
#include "script/workbench.h"

namespace cli {
namespace {

constexpr const char* kScriptHelp =
    "Usage: moheng-cli script COMMAND [--text T] [--gbk]\n"
    "  load FILE [--auto-declare] [--browser-env …]\n"
    "                                        loads the file as 加载代码 does; prints the function list\n"
    "                                        (the result-box lines go to stderr); FILE is a regular file\n"
    "                                        of at most 64 MB\n"
    "  run FILE --call CALL [--engine system|v8] [--auto-declare] [--v8ex]\n"
    "      [--browser-env [--url U] [--referer R] [--user-agent A] [--cookie C]]\n"
    "                                        loads the file and runs the call; prints the lines the run\n"
    "                                        appends to the result box. v8 runs in a sandboxed node: node 20+\n"
    "                                        (permission model) or bubblewrap installed. --browser-env runs in\n"
    "                                        the browser environment (window, navigator, location, document,\n"
    "                                        localStorage, atob/btoa, timers) filled from the four request\n"
    "                                        fields, after the data directory's browser-env.js; the run then\n"
    "                                        lists the names the script read that the environment lacks\n"
    "  format | compress | pack | unpack | jsfuck\n"
    "                                        the tool-strip transform on the input; prints the script after it.\n"
    "                                        unpack takes every packer variant (renamed parameters, base 10 to\n"
    "                                        95) and URL-encoded or escaped eval(…) payloads, layer by layer;\n"
    "                                        exit 1 when there was none\n"
    "  deobfuscate                           解混淆: removes layer after layer (packers, encoded eval(…) and\n"
    "                                        Function(…)() payloads, JJencode, AAencode, string arrays with\n"
    "                                        their decoders) until the text stops changing; prints the script,\n"
    "                                        each layer's name goes to stderr; exit 1 when none was found.\n"
    "                                        Decoders run in a fresh engine under the time limit; the hidden\n"
    "                                        code itself never runs\n";

// Result-box lines as the box holds them: "-->" + text + CR LF.
void box_line(std::FILE* to, bool gbk, const Text& text) {
  const Text line = codec::gbk("-->") + text + "\r\n";
  const std::string out = gbk ? line : codec::utf8(line);
  if (to == stdout) {
    write_stdout(out);
    flush_stdout();
  } else {
    std::fwrite(out.data(), 1, out.size(), to);
    std::fflush(to);
  }
}

struct Session {
  script::ScriptEngine engine;
  script::TextBuffer editor;
  script::Workbench wb;
  bool logged_error = false;

  explicit Session(const Text& script) : editor(script) {
    wb.engine = &engine;
    wb.editor = &editor;
    wb.options.time_limit_ms = app::script_timeout_ms();
    wb.hooks.ask_view_object = [] { return false; };  // the object viewer is answered No
  }
  void log_to(std::FILE* to, bool gbk) {
    wb.hooks.log = [to, gbk](const Text& t) { box_line(to, gbk, t); };
  }
};

int load_or_run(const std::string& command, std::vector<std::string> raw) {
  Args args(std::move(raw));
  const Io io = take_io_options(args);
  const bool auto_declare = args.flag("--auto-declare");
  const bool v8ex = command == "run" && args.flag("--v8ex");
  const bool browser_env = args.flag("--browser-env");
  std::optional<std::string> call, engine;
  if (command == "run") {
    call = args.value("--call");
    engine = args.value("--engine");
  }
  const auto url = args.value("--url");
  const auto referer = args.value("--referer");
  const auto user_agent = args.value("--user-agent");
  const auto cookie = args.value("--cookie");
  if (args.missing_value()) return usage_error("an option is missing its value");
  if (auto e = args.leftover_error(); !e.empty()) return usage_error(e);
  if (args.rest().size() != 1) return usage_error("script " + command + " takes one FILE");
  if (command == "run" && !call) return usage_error("script run needs --call CALL");
  if (engine && *engine != "system" && *engine != "v8") return usage_error("--engine is system or v8");
  if (!browser_env && (url || referer || user_agent || cookie))
    return usage_error("--url, --referer, --user-agent and --cookie fill the browser environment: add --browser-env");

  bool ok = true;
  std::string why;
  const Text text = script::read_script_file(args.rest()[0], &ok, &why);
  if (!ok) return fail(codec::gbk(why));
  Session s(text);
  s.wb.options.auto_declare = auto_declare;
  s.wb.options.browser_env = browser_env;
  s.wb.data_dir = app::data_directory();
  // As the request page would hold them: a browser string left out is the one requests send.
  s.wb.options.env.url = url ? option_text(*url) : Text();
  s.wb.options.env.referrer = referer ? option_text(*referer) : Text();
  s.wb.options.env.user_agent = user_agent && !user_agent->empty() ? option_text(*user_agent) : Text(http::kDefaultUserAgent);
  s.wb.options.env.cookie = cookie ? option_text(*cookie) : Text();
  s.log_to(stderr, io.gbk);
  const bool loaded = script::load_script(s.wb);
  if (command == "load") {
    for (const script::FunctionItem& f : s.wb.functions) write_output(io, f.text + "\n");
    return loaded ? 0 : 1;
  }
  s.log_to(stdout, io.gbk);
  s.wb.call = option_text(*call);
  s.wb.options.v8_extended = v8ex;
  if (engine && *engine == "v8") {
    script::V8Host host;
    host.initialize();
    s.wb.v8 = &host;
    const bool ran = script::run_v8(s.wb);
    host.uninitialize();
    return ran ? 0 : 1;
  }
  return script::run_system(s.wb) ? 0 : 1;
}

int transform(const std::string& command, std::vector<std::string> raw) {
  Args args(std::move(raw));
  const Io io = take_io_options(args);
  if (auto e = args.leftover_error(); !e.empty()) return usage_error(e);
  if (!args.rest().empty()) return usage_error("script " + command + " takes no arguments");
  Session s(read_input(io));
  s.log_to(stderr, io.gbk);
  int status = 0;
  // A transform that failed keeps the script and logs why; the exit status says so too.
  if (command == "format") status = script::format_script(s.wb) ? 0 : 1;
  else if (command == "compress") status = script::compress_script(s.wb) ? 0 : 1;
  else if (command == "pack") status = script::eval_pack(s.wb) ? 0 : 1;
  else if (command == "unpack") status = script::eval_unpack(s.wb) ? 0 : 1;
  else if (command == "deobfuscate") {
    script::V8Host host;
    host.initialize();
    s.wb.v8 = &host;
    status = script::deobfuscate(s.wb) ? 0 : 1;
    host.uninitialize();
  }
  else {
    script::V8Host host;
    host.initialize();
    s.wb.v8 = &host;
    status = script::jsfuck_decode(s.wb) ? 0 : 1;
    host.uninitialize();
  }
  write_output(io, s.editor.text());
  return status;
}

}  // namespace

int run_script(std::vector<std::string> args) {
  if (args.empty()) {
    std::fputs(kScriptHelp, stderr);
    return 2;
  }
  if (args[0] == "--help") {
    write_stdout(kScriptHelp);
    return 0;
  }
  const std::string command = args[0];
  args.erase(args.begin());
  if (command == "load" || command == "run") return load_or_run(command, std::move(args));
  if (command == "format" || command == "compress" || command == "pack" || command == "unpack" || command == "jsfuck" ||
      command == "deobfuscate")
    return transform(command, std::move(args));
  return usage_error("unknown script command: " + command);
}

int run_codegen_script(std::vector<std::string> raw) {
  Args args(std::move(raw));
  if (args.flag("--help")) {
    write_stdout("Usage: moheng-cli codegen script --form N --label LABEL\n");
    return 0;
  }
  const Io io = take_io_options(args);
  const auto form = args.value("--form");
  const auto label = args.value("--label");
  if (args.missing_value()) return usage_error("an option is missing its value");
  if (auto e = args.leftover_error(); !e.empty()) return usage_error(e);
  if (!form || !label) return usage_error("codegen script needs --form N and --label LABEL");
  char* end = nullptr;
  const long n = std::strtol(form->c_str(), &end, 10);
  if (form->empty() || *end != '\0' || n < 0 || n >= script::kCallFormCount)
    return usage_error("--form is a number from 0 to 6");
  write_output(io, script::build_call_code(static_cast<int>(n), option_text(*label), app::module_download_address()));
  return 0;
}

}  // namespace cli
