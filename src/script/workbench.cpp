/*
 * Loads the editor's script into the shared ScriptEngine, builds the function list from the
 * procedures the engine reports, prepares a chosen function's signature and call, and runs that
 * call either in the engine (run_system) or in the V8 host (run_v8), logging results and errors
 * through the Workbench's hooks. load_script and run_system both loop: with auto_declare set, an
 * error that is one of the known undefined-identifier cases makes them rewrite the editor text, at
 * most once per repair kind, and try again. run_system reloads first when the engine's environment
 * state no longer matches the browser_env option. With browser_env, each run also logs the report
 * of the environment's finish call.
 */
#include "script/workbench.h"

#include <malloc.h>

#include <chrono>
#include <cstdlib>
#include <set>

#include "codec/gbk_walk.h"
#include "codec/qt_text.h"
#include "codec/text_ops.h"

namespace script {

using codec::contains;
using codec::leading_number;
using codec::replace_all_nocase;
using codec::split;
using codec::text_between;
using codec::trim_blanks;

namespace {

// Converts a UTF-8 literal to GBK Text, the encoding the logged and compared texts here use.
Text g(const char* utf8) { return codec::gbk(utf8); }

// Reads the number at the start of a text, truncated to int; e.g. an error's line field "12" gives
// 12.
int to_int(const Text& t) { return static_cast<int>(leading_number(t)); }

// Lets the window handle pending input between long steps; without a hook this does nothing.
void process_events(const Workbench& wb) {
  if (wb.hooks.process_events) wb.hooks.process_events();
}

// The three undefined-identifier repairs; the prefix for window differs between load and run.
enum class Repair { None, Navigator, Window, Asn1 };

// The description must match the whole error text exactly. The ASN1 case is taken only when the
// script also contains the getHexStringValue prototype assignment, because the rewrite replaces
// that text and would otherwise change nothing.
Repair repair_for(const Text& description, const Text& script) {
  if (description == g("'navigator' 未定义")) return Repair::Navigator;
  if (description == g("'window' 未定义")) return Repair::Window;
  if (description == g("'ASN1' 未定义") && contains(script, "ASN1.prototype.getHexStringValue")) return Repair::Asn1;
  return Repair::None;
}

// navigator gets an empty object prepended and window gets the caller's prefix ("window=this;" on
// load, "window={};" on run). For ASN1, each getHexStringValue assignment, matched
// case-insensitively, gets a line binding ASN1 to window.ASN1 before it. None returns the script
// unchanged.
Text repaired(Repair r, const Text& script, const char* window_prefix) {
  switch (r) {
    case Repair::Navigator: return "navigator={};" + script;
    case Repair::Window: return window_prefix + script;
    case Repair::Asn1:
      return replace_all_nocase(script, "ASN1.prototype.getHexStringValue",
                                "ASN1=window.ASN1\r\nASN1.prototype.getHexStringValue");
    case Repair::None: break;
  }
  return script;
}

// Selects a whole line including its line break, as the run reports select the failing line.
void select_whole_line(CodeBuffer& ed, int line) {
  // A negative index selects nothing; e.g. an error line field "0" gives 0 - 1 = -1.
  if (line < 0) return;
  ed.ensure_line_visible(line);
  ed.go_to_line(line);
  const int start = ed.line_start(line);
  // The end is the next line's start, so the line break is included; the last line has no next
  // line and ends at the buffer's length.
  const int next = line + 1 < ed.line_count() ? ed.line_start(line + 1) : ed.length();
  ed.select(start, next);
}

// The environment a load or a V8 run evaluates first: the carried one, then the user's.
Text environment_prelude(const Workbench& wb) { return browser_env_prelude(wb.options.env, user_env_script(wb.data_dir)); }

// Logs what the environment reported after a run (JSON from its finish call).
void report_environment(const Workbench& wb, const Text& json) {
  // Each line derived from the parsed report is logged, built together with the user's environment
  // script path.
  for (const Text& line : env_report_lines(parse_env_report(json), user_env_path(wb.data_dir))) wb.log(line);
}

}  // namespace

// The line is dropped when no log hook is set.
void Workbench::log(const Text& text) const {
  if (hooks.log) hooks.log(text);
}

// steady_clock never goes backwards, so the difference of two readings is a valid elapsed time; a
// single reading has no meaning on its own.
long long timestamp_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Returns false without logging when engine or editor is missing.
bool load_script(Workbench& wb) {
  if (!wb.engine || !wb.editor) return false;
  ScriptEngine& engine = *wb.engine;
  CodeBuffer& ed = *wb.editor;
  // A repair is tried once per error and load: the same error after it is reported, never looped on.
  std::set<Repair> tried;
  // The stop signal is set once before the loop, so it covers every evaluation below, including
  // the environment's.
  engine.set_stop_signal(wb.stop);
  for (;;) {
    // Each pass, including the retry after a repair, starts from a reset engine, so a repaired
    // script never runs on top of the failed one's state; an empty editor leaves the engine empty
    // and still counts as loaded.
    engine.reset();
    if (ed.length() == 0) return true;
    engine.set_time_limit_ms(wb.options.time_limit_ms);
    // The carried environment, then the user's script on its own, so its errors name its own lines.
    if (wb.options.browser_env && (!engine.install_environment(browser_env_prelude(wb.options.env, Text())) ||
                                   !engine.install_environment(user_env_script(wb.data_dir)))) {
      // Short-circuit: the user's script is installed only after the carried environment
      // succeeded, and either failure stops the load.
      wb.log(g("浏览器环境脚本出错：") + engine.last_error());
      wb.log(g("错误位置：") + codec::gbk(user_env_path(wb.data_dir)) + g(" 第") + engine.error().line + g("行"));
      return false;
    }
    // The editor's whole text is executed as one statement.
    const bool ok = engine.execute_statement(ed.text());
    // Returns freed heap memory to the system after the load.
    malloc_trim(0);
    ScriptError err = engine.error();
    process_events(wb);
    // A failure that left no description still counts as an error because last_error's text fills
    // it in, so the reporting below runs.
    if (!ok && err.description.empty()) err.description = engine.last_error();

    // tried.insert(r).second is false the second time the same repair is needed; e.g. a script
    // still failing on 'window' after the prefix was added falls through to reporting instead of
    // looping.
    if (wb.options.auto_declare && !err.description.empty()) {
      const Repair r = repair_for(err.description, ed.text());
      if (r != Repair::None && tried.insert(r).second) {
        // The rewritten text replaces the editor's text, so the repair stays visible in the tab,
        // and continue loads it again.
        ed.set_text(repaired(r, ed.text(), "window=this;"));
        continue;
      }
    }
    if (!err.description.empty()) {
      // err.line is 1-based text while editor lines are 0-based, hence n - 1.
      const int n = to_int(err.line);
      int start = ed.line_start(n - 1);
      const int end = ed.line_end(n - 1);
      // When the failing line is empty, the selection starts two lines higher so that something
      // visible is selected; for n = 10 the index is 9 and the selection starts at index 7.
      if (start == end) start = ed.line_start(n - 3);
      ed.select(start, end);
      ed.ensure_line_visible(n - 1);
      wb.log(g("发生错误：") + err.number);
      wb.log(g("错误描述：") + err.description);
      wb.log(g("错误位置：") + err.line + g("行") + err.column + g("字符"));
      wb.log(g("错误代码：") + ed.line_text(n - 1));
      // With the environment, its finish report is logged on failure as well.
      if (wb.options.browser_env) report_environment(wb, engine.eval(kEnvFinish));
      return false;
    }
    // Timers the script queued while loading run now, as a page's would once its scripts ran.
    if (wb.options.browser_env) engine.eval(kEnvSettle);

    // The list is built fully before it is moved into wb.functions, so an earlier error return
    // leaves the previous list as it was.
    std::vector<FunctionItem> items;
    for (const Procedure& p : engine.procedures()) {
      Text placeholders;
      // Builds one "val" per argument, separated by commas: 3 args give "val,val,val", and 0 args
      // give "function f()".
      for (int i = 0; i < p.num_args; ++i) placeholders += i ? ",val" : "val";
      items.push_back({"function " + p.name + "(" + placeholders + ")", p.num_args});
      process_events(wb);
    }
    wb.functions = std::move(items);
    // The first function becomes current, or -1 when there is none; signature and call are not
    // touched here, and load_and_choose_first prepares them.
    wb.current_function = wb.functions.empty() ? -1 : 0;
    wb.log(g("状态：加载成功"));
    return true;
  }
}

// had_text is taken before loading because load_script returns early on an empty editor without
// touching the function list.
bool load_and_choose_first(Workbench& wb) {
  const bool had_text = wb.editor && wb.editor->length() > 0;
  if (!load_script(wb)) return false;
  // An empty tab only forgets the last load; the list and the choice stay as they were.
  if (!had_text) return true;
  // A load that found no function clears signature and call, so a following run does nothing
  // instead of calling a function of the previous script.
  if (wb.functions.empty()) {
    wb.signature.clear();
    wb.call.clear();
  } else {
    select_function(wb, 0);
  }
  return true;
}

void select_function(Workbench& wb, int index) {
  // A missing editor or an index outside the list leaves everything unchanged.
  if (!wb.editor || index < 0 || index >= static_cast<int>(wb.functions.size())) return;
  CodeBuffer& ed = *wb.editor;
  wb.current_function = index;
  const Text t = wb.functions[static_cast<size_t>(index)].text;
  const int n = wb.functions[static_cast<size_t>(index)].num_args;
  // The name is the list text between "function " and "(", and head is everything before "("; e.g.
  // "function f(val)" gives name "f" and head "function f".
  const Text name = text_between(t, "function ", "(");
  Text head = t.substr(0, codec::find_ascii(t, '('));
  // A result of 0..0 is taken as no match, and the assignment form "f = function" is searched for
  // instead.
  FindResult r = ed.find(head, 0, ed.length(), kFindWholeWord);
  if (r.start == 0 && r.end == 0) {
    head = name + " = function";
    r = ed.find(head, 0, ed.length(), kFindWholeWord);
  }
  // The parameter names come from the editor text after head + "(" up to the next ")", so the
  // signature shows the script's own names rather than "val".
  const Text params = text_between(ed.text(), head + "(", ")");
  const int line = ed.line_from_position(r.start);
  ed.ensure_line_visible(line);
  // Going 20 lines past the match scrolls the declaration away from the bottom edge, and the
  // selection then marks the match itself.
  ed.go_to_line(line + 20);
  ed.select(r.start, r.end);
  wb.signature = "function " + name + "(" + params + ")";
  Text args;
  // Each argument is passed as an empty string: 2 args give "f('','')".
  for (int i = 0; i < n; ++i) args += i ? ",''" : "''";
  wb.call = name + "(" + args + ")";
}

// Empty and Null share one line. Object and Function offer the viewer, as do arrays, except arrays
// whose element kind is "Error". Element kinds are compared by name, and any other name falls to
// the variant line.
Text result_kind_line(const TypedValue& v, bool* offers_viewer) {
  bool viewer = false;
  Text line;
  switch (v.kind) {
    case ValueKind::Empty:
    case ValueKind::Null: line = g("返回类型：空"); break;
    case ValueKind::Number: line = g("返回类型：数值型"); break;
    case ValueKind::String: line = g("返回类型：文本型"); break;
    case ValueKind::Boolean: line = g("返回类型：逻辑型,请使用V8或浏览器运行，如果返回了结果，请点击处理假！"); break;
    case ValueKind::Date: line = g("返回类型：日期型"); break;
    case ValueKind::Error: line = g("返回类型：错误值型"); break;
    case ValueKind::Object:
    case ValueKind::Function:
      line = g("返回类型：对象型");
      viewer = true;
      break;
    case ValueKind::Array: {
      const Text& e = v.array_element_kind;
      viewer = true;
      if (e == "Number") line = g("返回类型：数值型数组");
      else if (e == "String") line = g("返回类型：文本型数组");
      else if (e == "Boolean") line = g("返回类型：逻辑型数组");
      else if (e == "Date") line = g("返回类型：日期型数组");
      else if (e == "Object" || e == "Array" || e == "Function") line = g("返回类型：对象值型数组");
      else if (e == "Error") {
        line = g("返回类型：错误值类型");
        viewer = false;
      } else line = g("返回类型：变体型类型");
      break;
    }
  }
  // offers_viewer may be null when only the line is needed.
  if (offers_viewer) *offers_viewer = viewer;
  return line;
}

bool run_system(Workbench& wb) {
  // A missing engine or editor counts as success, not as a logged error.
  if (!wb.engine || !wb.editor) return true;
  ScriptEngine& engine = *wb.engine;
  CodeBuffer& ed = *wb.editor;
  engine.set_stop_signal(wb.stop);
  std::set<Repair> tried;
  // The code in the engine was loaded with or without the environment; a run follows the box.
  if (!wb.call.empty() && ed.length() > 0 && engine.has_environment() != wb.options.browser_env && !load_script(wb))
    return false;
  for (;;) {
    // Each pass reads wb.call and the editor again, because a repair below rewrites the text and
    // reloads it.
    if (wb.call.empty() || ed.length() == 0) return true;
    const Text p = wb.call;
    // The name is the trimmed text before the first "("; e.g. "f('a','b')" gives "f".
    const Text name = trim_blanks(p.substr(0, codec::find_ascii(p, '(')));
    // The arguments start after the name itself; a later occurrence of the name inside the
    // arguments ('f', 'x') must not cut the call apart into something that cannot evaluate.
    const size_t at = name.empty() ? Text::npos : codec::find_chars(p, name);
    // rest is the trimmed text after the name, e.g. "('a','b')"; it is empty when no name is
    // found.
    const Text rest = trim_blanks(at == Text::npos ? Text() : p.substr(at + name.size()));
    // With a comma in the arguments, the call is joined again as name + rest, which drops blanks
    // before the name and between the name and "("; otherwise it is evaluated as written.
    const Text x = contains(rest, ",") ? name + rest : p;

    engine.set_time_limit_ms(wb.options.time_limit_ms);
    // This evaluation only probes for an error: the run fails only when the result is empty and
    // the error number is not "0", so an empty result without an error still counts as success.
    Text r = engine.eval(x);
    const ScriptError err = engine.error();
    if (r.empty() && err.number != "0") {
      const Text& d = err.description;
      if (wb.options.auto_declare) {
        const Repair rep = repair_for(d, ed.text());
        if (rep != Repair::None && tried.insert(rep).second) {
          // The repaired text is loaded again before the call is retried, and the run's own set of
          // tried repairs limits each kind to one attempt per run.
          ed.set_text(repaired(rep, ed.text(), "window={};"));
          load_script(wb);
          // Lets the window handle messages for 1 ms after the reload, before the next pass.
          if (wb.hooks.wait_processing) wb.hooks.wait_processing(1);
          continue;
        }
      }
      wb.log(engine.last_error());
      wb.log(g("发生错误：错误号=") + err.number);
      // Converts the 1-based err.line to a 0-based line; a line field of "0" selects nothing.
      select_whole_line(ed, to_int(err.line) - 1);
      wb.log(g("错误位置：") + err.line + g("行") + err.column + g("字符处"));
      wb.log(g("错误描述：：") + d);
      if (wb.options.browser_env) report_environment(wb, engine.eval(kEnvFinish));
      return false;
    }

    // The call is evaluated three times: typed for the kind line, typed again for the object given
    // to the viewer, then as text. The logged time covers the text evaluation and the kind lines
    // logged before t1.
    const TypedValue kind = engine.eval_typed(p);
    const TypedValue object = engine.eval_typed(p);
    const long long t0 = timestamp_ms();
    r = engine.eval(p);
    bool viewer = false;
    wb.log(result_kind_line(kind, &viewer));
    if (kind.kind == ValueKind::Empty || kind.kind == ValueKind::Null) wb.log(g("该类型结果此版本不支持"));
    if (kind.kind == ValueKind::Boolean) {
      // A boolean whose text is "0" is shown as false, and any other text as true.
      r = r == "0" ? g("假") : g("真");
      wb.log(g("计算结果：") + r + g("【温馨提示--->>请点击按钮 处理假 】"));
    }
    const long long t1 = timestamp_ms();
    wb.log(g("系统计算耗时：") + std::to_string(t1 - t0) + " ms");
    wb.log(g("系统计算结果：") + r);
    if (wb.options.browser_env) report_environment(wb, engine.eval(kEnvFinish));
    // The viewer opens only when the kind offers it, all three hooks exist and the user answers
    // yes.
    if (viewer && wb.hooks.ask_view_object && wb.hooks.ask_view_object() && wb.hooks.view_object)
      wb.hooks.view_object(object);
    return true;
  }
}

void find_next(CodeBuffer& ed, const Text& what, bool whole_word_case, int& search_pos) {
  const int length = ed.length();
  // The search wraps to the top once the position has reached the end.
  if (search_pos >= length) search_pos = 0;
  // With whole_word_case the search is whole word and case-sensitive; otherwise what is treated as
  // a regular expression.
  const int flags = whole_word_case ? (kFindWholeWord | kFindMatchCase) : kFindRegExp;
  const FindResult r = ed.find(what, search_pos, length, flags);
  ed.select(r.start, r.end);
  // The next search starts at the match end, so repeated calls step through matches; a 0..0 result
  // sends it back to the top.
  search_pos = r.end;
}

bool run_v8(Workbench& wb) {
  // Returns true without doing anything when there is no editor, no call or an empty tab.
  if (!wb.editor) return true;
  CodeBuffer& ed = *wb.editor;
  if (wb.call.empty() || ed.length() == 0) return true;
  if (!wb.v8 || !wb.v8->ready()) {
    wb.log(g("V8引擎不可用（未找到node），无法使用V8运行"));
    return false;
  }
  wb.v8->set_time_limit_ms(wb.options.time_limit_ms);
  const long long t0 = timestamp_ms();
  // failed starts true, so the result is treated as an error text unless execute clears it.
  bool failed = true;
  Text notes;
  V8RunScripts env;
  // The V8 run gets the same environment as a load: the carried prelude and the user's script
  // before the code, the settle script after it, and the finish script, whose text comes back in
  // notes.
  if (wb.options.browser_env) env = {environment_prelude(wb), kEnvSettle, kEnvFinish};
  const Text s = wb.v8->execute(ed.text(), wb.call, wb.options.v8_extended, &failed, wb.stop,
                                wb.options.browser_env ? &env : nullptr, &notes);
  const long long t1 = timestamp_ms();
  // An error text keeps its layout, but only the host's word makes it one: a value may say "错误".
  if (!failed) {
    wb.log(g("V8计算耗时：") + std::to_string(t1 - t0) + " ms");
    wb.log(g("V8计算结果：") + s);
    if (wb.options.browser_env) report_environment(wb, notes);
    return true;
  }
  const std::vector<Text> lines = split(s, "\r\n");
  auto line = [&](size_t n) { return n <= lines.size() ? lines[n - 1] : Text(); };
  select_whole_line(ed, to_int(line(2)) - 1);
  wb.log(g("错误描述：") + line(5));
  wb.log(g("错误位置：") + line(2) + g("行"));
  wb.log(g("错误代码：") + trim_blanks(line(8)));
  if (wb.options.browser_env) report_environment(wb, notes);
  return false;
}

}  // namespace script
