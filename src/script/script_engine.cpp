// Placeholder until the engine arrives: every call fails as the engine would with no code loaded.
#include "script/script_engine.h"

namespace script {

struct ScriptEngine::Impl {};

ScriptEngine::ScriptEngine() : impl_(std::make_unique<Impl>()) {}
ScriptEngine::~ScriptEngine() = default;
bool ScriptEngine::execute_statement(const Text&) { return false; }
Text ScriptEngine::last_error() const { return {}; }
Text ScriptEngine::eval(const Text&) { return {}; }
void ScriptEngine::reset() {}
ScriptError ScriptEngine::error() const { return {}; }
std::vector<Procedure> ScriptEngine::procedures() const { return {}; }
TypedValue ScriptEngine::eval_typed(const Text&) { return {}; }
Text ScriptEngine::run(const Text&, const Text&, const Text&, const Text&, const Text&, const Text&, const Text&) {
  return {};
}
void ScriptEngine::set_time_limit_ms(int) {}

}  // namespace script
