#pragma once
// The script workbench's core: loading the current tab into the shared engine, choosing a function,
// and the three runs. The window and the CLI fill a Workbench from their controls or options and
// call these, so both behave the same.
#include <functional>
#include <string>
#include <vector>

#include "codec/types.h"
#include "script/browser_env.h"
#include "script/code_buffer.h"
#include "script/script_engine.h"
#include "script/stop_signal.h"
#include "script/v8_host.h"

namespace script {

// One item of the function list: "function name(val,val)" and its argument count.
struct FunctionItem {
  Text text;
  int num_args = 0;
};

struct WorkbenchHooks {
  std::function<void(const Text&)> log;              // one result-box line without "-->"
  std::function<void()> process_events;              // lets pending window input through
  std::function<void(int ms)> wait_processing;       // waits while handling window messages
  std::function<bool()> ask_view_object;             // the Yes/No question of an object result
  std::function<void(const TypedValue&)> view_object;
  std::function<bool(const std::string& path)> open_page;  // shows a local file in the browser
};

// The choices a run takes along when it starts: the page reads them from its controls, the command
// line from its options. A new choice is one field here, read in both places.
struct RunOptions {
  bool auto_declare = false;  // 选择框_自动声明
  bool v8_extended = false;   // 选择框_V8Ex
  bool browser_env = false;   // 选择框_浏览器环境: loads and runs in the browser environment
  BrowserEnvOptions env;      // what that environment takes from the request page
  int time_limit_ms = 10000;
};

struct Workbench {
  ScriptEngine* engine = nullptr;  // the shared engine holding the last load
  V8Host* v8 = nullptr;
  CodeBuffer* editor = nullptr;    // the current tab's editor; nullptr: actions do nothing
  RunOptions options;
  const StopSignal* stop = nullptr;  // a stop requested here ends the engines' calls and V8's child
  std::vector<FunctionItem> functions;  // 组合框_方法表
  int current_function = -1;
  Text signature;                  // 标签_函数
  Text call;                       // 编辑框_函数
  std::string data_dir;            // where the browser page and the environment script live (ends in "/")
  WorkbenchHooks hooks;

  void log(const Text& text) const;
};

// Loads the editor's script: true when it loaded (or the tab was empty), false when an error was
// reported. The runs use it to load again after a repair, keeping the call they were given.
bool load_script(Workbench& wb);
// 加载代码: load_script, and after a load that filled the function list its first function is the
// chosen one (signature and call prepared), so a run right after it runs what the list shows; a
// load that found no function clears both.
bool load_and_choose_first(Workbench& wb);
// A function list item was chosen: signature and call text are prepared.
void select_function(Workbench& wb, int index);
// 系统运行 / V8运行 / 浏览器: false when the run logged an error.
bool run_system(Workbench& wb);
bool run_v8(Workbench& wb);
bool run_browser(Workbench& wb);

// 查找: finds `what` from the shared search position to the end (whole word and case when
// whole_word_case, else the editor's regular expressions) and selects it; no match leaves an empty
// selection at 0 and the next search starts at the top.
void find_next(CodeBuffer& ed, const Text& what, bool whole_word_case, int& search_pos);

// The line a result kind logs ("返回类型：…", GBK) and whether it offers the object viewer.
Text result_kind_line(const TypedValue& value, bool* offers_viewer);

// The browser page for a script and a call (UTF-8 bytes).
std::string browser_page(const Text& script, const Text& call);

// Milliseconds of a steady clock, for the elapsed times the runs log.
long long timestamp_ms();

}  // namespace script
