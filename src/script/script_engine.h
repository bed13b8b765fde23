#pragma once
// The system script engine (JScript's counterpart) over QJSEngine. One engine lives for the whole
// process and keeps the code the script workbench loads; transforms make a fresh one per operation.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "codec/types.h"

namespace script {

class StopSignal;

// What the script control reports about the last error: each field as text; number "0" when none.
struct ScriptError {
  Text number = "0";
  Text description;
  Text line;
  Text column;
};

// One function the loaded code declared, in declaration order (never the engine's built-ins).
struct Procedure {
  Text name;
  int num_args = 0;
};

// A typed evaluation result: the type tag the callers switch on, its text, and whether it is an object.
enum class ValueKind { Empty, Null, Number, String, Boolean, Date, Error, Array, Object, Function };

// One own member of an object or array, as the object viewer shows it: its value, and for an
// object or array its own members in turn.
struct Member {
  Text name;
  ValueKind kind = ValueKind::Empty;
  Text text;                    // the value as script text shows it ("true"/"false" for booleans)
  std::vector<Member> members;  // of an object or array
  bool cut = false;             // an object or array whose members were not taken (see kMemberDepth)
  bool cycle = false;           // an object met again on its own path (a.self = a)
};
// How deep and how many members a typed value takes along: enough to look at a result, bounded
// so that a result such as a whole global object cannot flood the viewer.
constexpr int kMemberDepth = 4;
constexpr int kMemberBudget = 5000;

struct TypedValue {
  ValueKind kind = ValueKind::Empty;
  Text text;                    // the value as text ("" for Empty)
  Text array_element_kind;      // for arrays: the kind name of their elements when uniform, else ""
  std::vector<Member> members;  // for objects and arrays: each own member with its value
  bool cut = false;             // the member budget ran out before every member was taken
};
// Why the engine stopped a call before it ended by itself.
enum class StopReason { None, TimeLimit, MemoryLimit, Stopped };

// How much a single call may grow the process before it is stopped, by default.
constexpr size_t kDefaultMemoryLimitMb = 1024;

// The name of a kind as array_element_kind spells it: "Number", "String", "Boolean", "Date", "Error",
// "Array", "Object", "Function", "Empty", "Null".
Text value_kind_name(ValueKind kind);

class ScriptEngine {
 public:
  ScriptEngine();
  ~ScriptEngine();
  ScriptEngine(const ScriptEngine&) = delete;
  ScriptEngine& operator=(const ScriptEngine&) = delete;

  // Runs statements (GBK); declarations stay in the engine. True when nothing was raised.
  bool execute_statement(const Text& code);
  // The host's message for the last failed call, "" if none.
  Text last_error() const;
  // Evaluates an expression; its value as text, "" when it fails. Booleans read "-1" (true) and "0"
  // (false) as the host's did; undefined and null read "".
  Text eval(const Text& expression);
  // UTF-8 forms for code that must not pass through GBK (obfuscated scripts hold any character):
  // statements, and an expression whose value is wanted only when it is a string.
  bool execute_statement_utf8(const std::string& code);
  std::optional<std::string> eval_string_utf8(const std::string& expression);
  // Forgets all code loaded before.
  void reset();
  // Runs an environment script (statements, GBK) whose names then count as the engine's own: they
  // are never listed as procedures. True when nothing was raised; reset() removes it.
  bool install_environment(const Text& code);
  // Whether an environment was installed since the last reset.
  bool has_environment() const;

  // The control view.
  ScriptError error() const;
  std::vector<Procedure> procedures() const;
  TypedValue eval_typed(const Text& expression);

  // Calls a named function with six text arguments ("" for those not needed; trailing "" are not passed).
  Text run(const Text& name, const Text& a1 = {}, const Text& a2 = {}, const Text& a3 = {}, const Text& a4 = {},
           const Text& a5 = {}, const Text& a6 = {});

  // Time limit for one call in milliseconds (0: none); a runaway script is interrupted and the
  // error says it was stopped.
  void set_time_limit_ms(int ms);
  // Growth of the process allowed during one call, in MB (0: none); a script past it is
  // interrupted and the error says it used too much memory.
  void set_memory_limit_mb(int mb);
  // Whether a limit or a stop request stopped the last call.
  StopReason last_stop() const;
  // A stop requested on `signal` (from any thread) interrupts the call in progress and every later
  // call until the signal is reset; nullptr: none. The signal must outlive its use here.
  void set_stop_signal(const StopSignal* signal);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace script
