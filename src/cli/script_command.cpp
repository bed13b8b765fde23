// The JavaScript page on the command line: load, run, the tool-strip transforms and the call
// code generator, through the same workbench core the window uses.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cli/cli_common.h"
#include "cli/command_table.h"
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

// Result-box lines as the box holds them: "-->" + text + CR LF.
void box_line(std::FILE* to, bool gbk, const Text& text) {
  // The "-->" prefix and the CR LF are joined as GBK text. Without --gbk, the whole line is
  // converted to UTF-8 just before it is written.
  const Text line = codec::gbk("-->") + text + "\r\n";
  const std::string out = gbk ? line : codec::utf8(line);
  // Lines for stdout go through write_stdout and are flushed one at a time, so each line appears
  // as soon as it is logged. Any other stream gets a direct fwrite and fflush.
  if (to == stdout) {
    write_stdout(out);
    flush_stdout();
  } else {
    std::fwrite(out.data(), 1, out.size(), to);
    std::fflush(to);
  }
}

// Session owns the engine and the editor buffer, and points the workbench at both. The Session
// must therefore stay alive for as long as the workbench is in use.
struct Session {
  script::ScriptEngine engine;
  script::TextBuffer editor;
  script::Workbench wb;
  bool logged_error = false;

  explicit Session(const Text& script) : editor(script) {
    wb.engine = &engine;
    wb.editor = &editor;
    // The run time limit comes from the application settings, not from a command-line option.
    wb.options.time_limit_ms = app::script_timeout_ms();
    // Answering No means a run never stops to wait for an interactive answer.
    wb.hooks.ask_view_object = [] { return false; };  // the object viewer is answered No
  }
  // This replaces the log hook. The lambda captures the stream and the GBK choice by value, so a
  // later call simply redirects the lines that follow.
  void log_to(std::FILE* to, bool gbk) {
    wb.hooks.log = [to, gbk](const Text& t) { box_line(to, gbk, t); };
  }
};

// One handler serves both "load" and "run", told apart by the command word. --v8ex, --call and
// --engine are read only for run, so a load leaves them unread.
int load_or_run(Call& c) {
  const std::string& command = c.word;
  Args& args = c.args;
  const Io& io = c.io;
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
  // This single check covers every value option read above.
  if (args.missing_value()) return usage_error("an option is missing its value");
  if (auto e = args.leftover_error(); !e.empty()) return usage_error(e);
  if (args.rest().size() != 1) return usage_error("script " + command + " takes one FILE");
  if (command == "run" && !call) return usage_error("script run needs --call CALL");
  if (engine && *engine != "system" && *engine != "v8") return usage_error("--engine is system or v8");
  // The four request fields only fill the browser environment, so they are refused unless
  // --browser-env is given.
  if (!browser_env && (url || referer || user_agent || cookie))
    return usage_error("--url, --referer, --user-agent and --cookie fill the browser environment: add --browser-env");

  bool ok = true;
  std::string why;
  // read_script_file reports failure through ok and why. The reason is converted to GBK text
  // before it is passed to fail.
  const Text text = script::read_script_file(args.rest()[0], &ok, &why);
  if (!ok) return fail(codec::gbk(why));
  Session s(text);
  s.wb.options.auto_declare = auto_declare;
  s.wb.options.browser_env = browser_env;
  s.wb.data_dir = app::data_directory();
  // As the request page would hold them: a browser string left out is the one requests send.
  s.wb.options.env.url = url ? option_text(*url) : Text();
  s.wb.options.env.referrer = referer ? option_text(*referer) : Text();
  // An empty or absent --user-agent falls back to the default that requests send. The other three
  // fields stay empty when they are left out.
  s.wb.options.env.user_agent = user_agent && !user_agent->empty() ? option_text(*user_agent) : Text(http::kDefaultUserAgent);
  s.wb.options.env.cookie = cookie ? option_text(*cookie) : Text();
  // During a load, result-box lines go to stderr so that stdout carries only the function list.
  s.log_to(stderr, io.gbk);
  const bool loaded = script::load_script(s.wb);
  if (command == "load") {
    for (const script::FunctionItem& f : s.wb.functions) write_output(io, f.text + "\n");
    // The function list is printed even when the load reported an error. Only the exit status
    // reflects the failure.
    return loaded ? 0 : 1;
  }
  // For a run, the result-box lines are themselves the output, so they are switched to stdout.
  s.log_to(stdout, io.gbk);
  // For run, the earlier check guarantees that --call has a value.
  s.wb.call = option_text(*call);
  s.wb.options.v8_extended = v8ex;
  // The V8 host is initialized before the run and uninitialized after it. The run's own result
  // alone decides the exit status.
  if (engine && *engine == "v8") {
    script::V8Host host;
    host.initialize();
    s.wb.v8 = &host;
    const bool ran = script::run_v8(s.wb);
    host.uninitialize();
    return ran ? 0 : 1;
  }
  // The system engine runs when --engine is absent or set to "system".
  return script::run_system(s.wb) ? 0 : 1;
}

// The command word selects the transform. Only the six transform rows use this handler, so the
// final else branch is jsfuck.
int transform(Call& c) {
  const std::string& command = c.word;
  Args& args = c.args;
  const Io& io = c.io;
  if (auto e = args.leftover_error(); !e.empty()) return usage_error(e);
  if (!args.rest().empty()) return usage_error("script " + command + " takes no arguments");
  // The whole input becomes the editor text, and the transform rewrites that text in place.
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
  // The editor text is written whatever the status, so a failed transform passes the script
  // through unchanged.
  write_output(io, s.editor.text());
  return status;
}

// Handler for "codegen script". --form is parsed strictly as a decimal number.
int codegen(Call& c) {
  Args& args = c.args;
  const auto form = args.value("--form");
  const auto label = args.value("--label");
  if (args.missing_value()) return usage_error("an option is missing its value");
  if (auto e = args.leftover_error(); !e.empty()) return usage_error(e);
  if (!form || !label) return usage_error("codegen script needs --form N and --label LABEL");
  char* end = nullptr;
  const long n = std::strtol(form->c_str(), &end, 10);
  // The empty-string test is needed because strtol("") returns 0 with end already at '\0'. "3x" is
  // refused because end stops at 'x'. "7" fails the upper bound.
  if (form->empty() || *end != '\0' || n < 0 || n >= script::kCallFormCount)
    return usage_error("--form is a number from 0 to 6");
  write_output(c.io, script::build_call_code(static_cast<int>(n), option_text(*label), app::module_download_address()));
  return 0;
}

// The options of a load, which a run takes too.
const std::vector<Option>& load_options() {
  // These options are shared by both rows: load uses them alone, and run appends them after its
  // own options.
  static const std::vector<Option> options{
      {"--auto-declare", "", "选择框_自动声明: a load that fails on an undeclared name is repaired and tried again"},
      {"--browser-env", "",
       "选择框_浏览器环境: the browser environment (window, navigator, location, document, "
       "localStorage, atob/btoa, timers) filled from the four request fields below, after the "
       "data directory's browser-env.js; a run then lists the names the script read that the "
       "environment lacks"},
      {"--url", "U", "the page address of the browser environment"},
      {"--referer", "R", "its referrer"},
      {"--user-agent", "A", "its user agent (default: the one requests send)"},
      {"--cookie", "C", "its cookie"},
  };
  return options;
}

}  // namespace

const Group& script_group() {
  // The helper builds a transform row with no usage text and no options. Every such row uses the
  // transform handler.
  auto transform_row = [](const char* name, const char* about, std::string example) {
    return Command{name, "", about, {}, {std::move(example)}, transform};
  };
  static const Group group{
      "script",
      "The JavaScript page: load, run and the tool-strip transforms. Result-box lines are \"-->\" and the "
      "text, each ending in CR LF.",
      {
          {"load", "FILE [--auto-declare] [--browser-env [--url U] [--referer R] [--user-agent A] [--cookie C]]",
           "loads the file's text as 加载代码 does on a tab; prints the function list, one item a line "
           "(the result-box lines go to stderr); exit 1 when the load reported an error. FILE is a "
           "regular file of at most 64 MB",
           load_options(), {"moheng-cli script load sign.js"}, load_or_run, false},
          {"run",
           "FILE --call CALL [--engine system|v8] [--auto-declare] [--v8ex] [--browser-env [--url U] [--referer R] "
           "[--user-agent A] [--cookie C]]",
           "loads the file and runs the call as 系统运行 (default) or V8运行 do; prints the lines the run "
           "appends to the result box; exit 1 when the run logged an error. The object-viewer question "
           "is answered No. v8 runs in a sandboxed node: node 20+ (permission model) or bubblewrap "
           "installed",
           joined({{"--call", "CALL", "the call to run, such as getSign(\"abc\")"},
                   {"--engine", "system|v8", "system: 系统运行 (the default); v8: V8运行"},
                   {"--v8ex", "", "选择框_V8Ex: the V8 run's extended form"}},
                  load_options()),
           {"moheng-cli script run sign.js --call 'getSign(\"abc\")'",
            "moheng-cli script run sign.js --call 'getSign(\"abc\")' --engine v8 --browser-env --url https://example.com/"},
           load_or_run, false},
          transform_row("format", "the 格式化 button on the input as the editor text; prints the editor text after it",
                        "echo 'function f(a){return a+1}' | moheng-cli script format"),
          transform_row("compress", "the 压缩 button on the input; prints the editor text after it",
                        "moheng-cli script compress < sign.js"),
          transform_row("pack", "the eval加密 button on the input; prints the editor text after it",
                        "moheng-cli script pack < sign.js"),
          transform_row("unpack",
                        "the eval解密 button on the input; prints the editor text after it. It takes every packer "
                        "variant (renamed parameters, base 10 to 95) and URL-encoded or escaped eval(…) payloads, "
                        "layer by layer; exit 1 when there was none",
                        "moheng-cli script pack < sign.js | moheng-cli script unpack"),
          transform_row("jsfuck", "the Jsfuck button: decodes JSFuck text (in node); prints the editor text after it",
                        "moheng-cli script jsfuck --text '+!+[]'"),
          transform_row("deobfuscate",
                        "解混淆: removes layer after layer (packers, encoded eval(…) and Function(…)() payloads, "
                        "JJencode, AAencode, string arrays with their decoders) until the text stops changing; "
                        "prints the script, each layer's name goes to stderr; exit 1 when none was found. "
                        "Decoders run in a fresh engine under the time limit; the hidden code itself never runs",
                        "moheng-cli script deobfuscate < obfuscated.js > clear.js"),
      },
      {},
      "The transforms' log lines go to stderr; a transform that fails keeps the script, logs why and\n"
      "exits 1.",
  };
  return group;
}

// main lists this row in its codegen group, so users reach it as "codegen script".
Command codegen_script_row() {
  return {"script", "--form N --label LABEL",
          "按钮_生成系统代码 with 组合框_生成代码 at index N and LABEL as the text of 标签_函数",
          {{"--form", "N", "0 墨衡模块, 1 脚本对象, 2 V8_普通, 3 V8_Ex, 4 C#_Eval, 5 C#_Run, 6 C#_V8"},
           {"--label", "LABEL", "the function's signature, such as 'function enc(a, b)'"}},
          {"moheng-cli codegen script --form 0 --label 'function enc(a, b)'"},
          codegen, false};
}

}  // namespace cli
