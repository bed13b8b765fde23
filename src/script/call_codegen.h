#pragma once
// The call code generator: turns a chosen function's signature ("function enc(a, b)") into a
// ready-to-paste Easy Language or C# subroutine that calls it.
#include <vector>

#include "codec/types.h"

namespace script {

struct Signature {
  Text name;                // "enc"
  Text args;                // "(a, b)"
  Text inner;               // "a, b"
  std::vector<Text> items;  // "a", " b" (not trimmed)
};

Signature parse_signature(const Text& label);

// The seven forms of 组合框_生成代码, in item order.
enum CallForm { kFormModule, kFormScriptObject, kFormV8, kFormV8Ex, kFormCSharpEval, kFormCSharpRun, kFormCSharpV8 };
constexpr int kCallFormCount = 7;
// Item texts of the form list (GBK).
std::vector<Text> call_form_names();

// The snippet for a form (0..6) and a signature label; address is the module download address.
// "" for a form outside 0..6.
Text build_call_code(int form, const Text& label, const Text& address);
bool is_csharp_form(int form);

Text build_module_call(const Signature& sig, const Text& address);
Text build_expression_call(int form, const Signature& sig, const Text& address);
Text build_csharp_call(int form, const Signature& sig, const Text& address);

}  // namespace script
