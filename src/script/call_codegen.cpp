/*
 * Generates a ready-to-paste call for a chosen JavaScript function in one of seven forms.
 * parse_signature splits a label into name, bracketed arguments, inner text and comma items, and
 * build_call_code sends these to one of three builders by form. Each builder starts from a fixed
 * Easy Language or C# template, built in GBK through g, that uses the sample name Getpwd and
 * sample parameter lines or placeholders. It then rewrites them with apply. Every search key must
 * match its template byte for byte; otherwise that replacement does nothing and the sample text
 * stays in the output.
 */
#include "script/call_codegen.h"

#include "codec/qt_text.h"
#include "codec/text_ops.h"

namespace script {

using codec::contains;
using codec::replace_all;
using codec::split;
using codec::text_between;
using codec::text_right_of;
using codec::trim_blanks;

namespace {

Text g(const char* utf8) { return codec::gbk(utf8); }

// Replaces pairs one after the other on the whole text (every occurrence, exact case).
Text apply(Text text, const std::vector<std::pair<Text, Text>>& pairs) {
  // Later pairs run on the output of earlier ones, so order matters: pairs {a→b} then {b→c} turn
  // "a" into "c".
  for (const auto& [from, to] : pairs) text = replace_all(std::move(text), from, to);
  return text;
}

// Declares two parameters, 参数1 and 参数2, and passes both to 执行JS函数Ex. build_module_call removes or
// rewrites these lines to fit the signature.
Text module_template(const Text& address) {
  return g(".版本 2\r\n\r\n.子程序 Js_Getpwd, 文本型, , "
           "此代码由墨衡编程网Js调试工具生成代码，请添加墨衡模块使用。模块下载地址 ") +
         address +
         g("\r\n.参数 参数1, 文本型\r\n.参数 参数2, 文本型\r\n.局部变量 Js, 类_脚本组件\r\n.局部变量 return, 文本型\r\n\r\n"
           "线程_初始化COM库 ()\r\nreturn ＝ Js.执行JS函数Ex (#常量_Js, \"Getpwd\", 参数1, 参数2) "
           "'请在常量_Js中放入调试成功的JS代码段\r\n线程_取消COM库 ()\r\n返回 (return)\r\n\r\n");
}

// Takes one parameter, spliced into the eval string at {参数1}. build_expression_call rewrites this
// splice.
Text script_object_template(const Text& address) {
  return g(".版本 2\r\n\r\n.子程序 JS_Getpwd, 文本型, 公开, "
           "此代码由墨衡编程网Js调试工具生成代码，请添加墨衡模块使用。模块下载地址 ") +
         address +
         g("\r\n.参数 参数1, 文本型\r\n.局部变量 Js, 对象\r\n.局部变量 return, 文本型\r\n\r\n"
           "'线程_初始化COM库 ()  ' 线程中请初始化COM  否则会出错\r\nJs.创建 (“ScriptControl”, )\r\n"
           "Js.写属性 (“Language”, “JavaScript”)\r\n"
           "Js.数值方法 (“AddCode”, #常量_Js)  ' 请在常量_Js中放入调试成功的JS代码段\r\n"
           "return ＝ Js.通用方法 (“eval”, “Getpwd” ＋ “('” ＋ {参数1} ＋ “')”).取文本 ()\r\n"
           "'线程_取消COM库 ()\r\n返回 (return)\r\n\r\n");
}

// Has the same one-parameter splice at {参数1} as the script-object template, so both share one
// builder.
Text v8_template(const Text& address) {
  return g(".版本 2\r\n\r\n.子程序 V8_Getpwd, 文本型, , "
           "此代码由墨衡编程网Js调试工具生成代码，请添加墨衡v8引擎模块使用。模块下载地址 ") +
         address +
         g("\r\n.参数 参数1, 文本型\r\n.局部变量 return, 文本型\r\n\r\n"
           "return ＝ V8.ExecJavaScriptV8 (#常量_Js, “Getpwd” ＋ “('” ＋ {参数1} ＋ “')”)‘请在常量_Js中放入调试成功的JS代码段"
           "\r\n\r\n返回 (return)\r\n");
}

// Differs from the plain V8 template only by an extra ", 真" argument after the eval string,
// inserted by matching the text just before the comment mark.
Text v8_ex_template(const Text& address) {
  return replace_all(v8_template(address), g("“')”)‘请在"), g("“')”，真)‘请在"));
}

// Shared by all three C# forms; build_csharp_call fills {方法名} with the function name and {参数} with
// the raw argument text.
const char kCSharpHead[] =
    "string reString = Properties.Resources.常量_Js;//自行添加Js常量\r\n"
    "string MethodName = \"{方法名}\";//JS方法名\r\n"
    "string para = \"{参数}\";//执行参数\r\n";

// The two doc-comment pieces wrap a one-line summary that names each method.
const char kDocHead[] = "        /// <summary>\r\n";
const char kDocTail[] =
    "        /// </summary>\r\n"
    "        /// <param name=\"reString\">Js代码</param>\r\n"
    "        /// <param name=\"para\">参数字符串(使用逗号分隔)</param>\r\n"
    "        /// <param name=\"MethodName\">方法名称</param>\r\n"
    "        /// <returns></returns>\r\n";

// Takes no address, unlike the Run and V8 forms, whose comments point to the download page for a
// DLL.
Text csharp_eval_template() {
  return g(kCSharpHead) +
         g("//调用方法  本方法不会携带DLL,X86/X64均可使用.： \r\n//注意:  如果需要按照Run方式执行,请修改下面注明部分.： \r\n"
           "string result = EvalMethod(reString,para,MethodName);//调用示例   结果会传递给result 变量\r\n\r\n") +
         g(kDocHead) + g("        /// 执行js Eval方法\r\n") + g(kDocTail) +
         g("        private string EvalMethod(string reString, string para, string MethodName)\r\n"
           "        {\r\n"
           "            try\r\n"
           "            {\r\n"
           "                Type obj = Type.GetTypeFromProgID(\"ScriptControl\");\r\n"
           "                if (obj == null) return \"\";\r\n"
           "                object ScriptControl = Activator.CreateInstance(obj);\r\n"
           "                obj.InvokeMember(\"Language\", BindingFlags.SetProperty, null, ScriptControl, new object[] { \"JScript\" });\r\n"
           "                obj.InvokeMember(\"AddCode\", BindingFlags.InvokeMethod, null, ScriptControl, new object[] { reString });\r\n"
           "                //需要按照Run方式执行时,把下面的 \"Eval\" 改为 \"Run\"\r\n"
           "                return obj.InvokeMember(\"Eval\", BindingFlags.InvokeMethod, null, ScriptControl, new object[] { string.Format(\"{0}({1})\", MethodName, para) }).ToString();\r\n"
           "            }\r\n"
           "            catch (Exception ex)\r\n"
           "            {\r\n"
           "                string ErrorInfo = string.Format(\"执行JS出现错误:   \\r\\n 错误描述: {0} \\r\\n 错误原因: {1} \\r\\n 错误来源:{2}\", ex.Message, ex.InnerException.Message, ex.InnerException.Source);\r\n"
           "                return ErrorInfo;\r\n"
           "            }\r\n"
           "        }\r\n");
}

Text csharp_run_template(const Text& address) {
  return g(kCSharpHead) + g("//调用方法 ：需要工程外部引用 Interop.MSScriptControl.dll\r\n//使用引用时,请将代码平台设置为X86模式 \r\n") +
         g("//Interop.MSScriptControl.dll 可到墨衡模块下载页获取：") + address + "\r\n" +
         g("//如若不希望携带DLL,请使用 EVAL 方式生成代码  \r\n"
           "string result = RunMethod(reString,para,MethodName);//调用示例   结果会传递给result 变量\r\n\r\n") +
         g(kDocHead) + g("        /// 执行js Run方法\r\n") + g(kDocTail) +
         g("        private string RunMethod(string reString, string para, string MethodName)\r\n"
           "        {\r\n"
           "            MSScriptControl.ScriptControlClass sc = new MSScriptControl.ScriptControlClass();\r\n"
           "            try\r\n"
           "            {\r\n"
           "                sc.UseSafeSubset = true;\r\n"
           "                sc.Language = \"JScript\";\r\n"
           "                sc.AddCode(reString);\r\n"
           "                object[] parameters = para.Split(',');\r\n"
           "                return sc.Run(MethodName, ref parameters).ToString();\r\n"
           "            }\r\n"
           "            catch (Exception ex)\r\n"
           "            {\r\n"
           "                if (sc.Error.Source != null)\r\n"
           "                {\r\n"
           "                    return string.Format(\"执行JS出现错误:   \\r\\n 第{0}行,第{1}列, \\r\\n 错误描述: {2}:    {3};\\r\\n 错误Code:{4}\", sc.Error.Line, sc.Error.Column, sc.Error.Source, sc.Error.Description + sc.Error.Text, sc.Error.Number);\r\n"
           "                }\r\n"
           "                return ex.Message;\r\n"
           "            }\r\n"
           "        }\r\n");
}

Text csharp_v8_template(const Text& address) {
  return g(kCSharpHead) + g("//调用方法 ：需要工程外部引用 v8sharp.dll \r\n") + g("//v8sharp.dll 可到墨衡模块下载页获取：") +
         address + "\r\n" +
         g("//如若不希望携带DLL,请使用 EVAL 方式生成代码 \r\n"
           "string result = V8Method(reString,para,MethodName);//调用示例   结果会传递给result 变量\r\n\r\n") +
         g(kDocHead) + g("        /// 执行js V8方法\r\n") + g(kDocTail) +
         g("        private string V8Method(string reString, string para, string MethodName)\r\n"
           "        {\r\n"
           "            try\r\n"
           "            {\r\n"
           "                V8Engine engine = V8Engine.Create();\r\n"
           "                var script = engine.Compile(reString);\r\n"
           "                engine.Execute(script);\r\n"
           "                return engine.Execute(string.Format(\"{0}({1})\", MethodName, para)).ToString();\r\n"
           "            }\r\n"
           "            catch (Exception ex)\r\n"
           "            {\r\n"
           "                return ex.Message;\r\n"
           "            }\r\n"
           "        }\r\n");
}

}  // namespace

// Example "function enc(a, b)": the text between "function" and "(" trims to "enc", the rest after
// "enc" trims to "(a, b)", the inner text is "a, b" and the items are "a" and " b". When the name
// comes out empty, the whole trimmed label is taken as the arguments.
Signature parse_signature(const Text& label) {
  Signature s;
  s.name = trim_blanks(text_between(label, "function", "("));
  // The name was cut out of the label, so it is always there: the arguments follow its last occurrence.
  s.args = trim_blanks(s.name.empty() ? label : text_right_of(label, s.name));
  s.inner = text_between(s.args, "(", ")");
  s.items = split(s.inner, ",");
  return s;
}

// Must stay in CallForm order, because the chosen item's index is used as the form.
std::vector<Text> call_form_names() {
  return {g("墨衡模块"), g("脚本对象"), g("V8_普通"), g("V8_Ex"), g("C#_Eval"), g("C#_Run"), g("C#_V8")};
}

// Relies on the three C# forms being the last, adjacent values of CallForm.
bool is_csharp_form(int form) { return form >= kFormCSharpEval && form <= kFormCSharpV8; }

Text build_module_call(const Signature& sig, const Text& address) {
  // These are search keys into module_template and must match its text exactly.
  const Text decl1 = g(".参数 参数1, 文本型"), pass1 = g(", 参数1");
  const Text decl2 = g(".参数 参数2, 文本型"), pass2 = g(", 参数2");
  const Text decl = g(".参数 "), type = g(", 文本型");
  Text t = module_template(address);
  // No comma means one argument or none.
  if (!contains(sig.args, ",")) {
    if (sig.args == "()") {
      t = apply(t, {{decl1, ""}, {pass1, ""}, {decl2, ""}, {pass2, ""}});
    } else {
      // Example "function f(x)": the 参数1 line becomes ".参数 x, 文本型", the call passes ", x", and
      // both 参数2 lines are removed.
      t = apply(t, {{decl1, decl + sig.inner + type}, {pass1, ", " + sig.inner}, {decl2, ""}, {pass2, ""}});
    }
  } else if (sig.items.size() == 2) {
    const Text& a = sig.items[0];
    const Text& b = sig.items[1];
    // Getpwd is replaced inside this apply, so this branch returns at once and skips the final
    // rename.
    return apply(t, {{"Getpwd", sig.name}, {decl1, decl + a + type}, {pass1, ", " + a}, {decl2, decl + b + type},
                     {pass2, ", " + b}});
  } else {
    // Three or more items: one declaration line each, ending in CRLF, and ", item" each in the
    // call. The 参数2 lines are cleared.
    Text d, a;
    for (const Text& item : sig.items) {
      d += decl + item + type + "\r\n";
      a += ", " + item;
    }
    t = apply(t, {{decl1, d}, {pass1, a}, {decl2, ""}, {pass2, ""}});
  }
  // Renames both the subroutine and the called function: for "enc", Js_Getpwd becomes Js_enc and
  // "Getpwd" becomes "enc".
  return replace_all(t, "Getpwd", sig.name);
}

Text build_expression_call(int form, const Signature& sig, const Text& address) {
  // Every form other than ScriptObject and V8Ex gets the plain V8 template.
  Text t = form == kFormScriptObject ? script_object_template(address)
           : form == kFormV8Ex       ? v8_ex_template(address)
                                     : v8_template(address);
  const Text decl1 = g(".参数 参数1, 文本型");
  const Text decl = g(".参数 "), type = g(", 文本型");
  if (contains(sig.args, ",")) {
    Text d, e;
    for (const Text& item : sig.items) {
      d += decl + item + type + "\r\n";
      e += g("+“','” ＋") + item;
    }
    // Removing spaces also trims the items, so " b" becomes "b".
    e = replace_all(e, " ", "");
    // The space-free separator +“','”＋ is 10 GBK bytes (1+2+3+2+2), so substr(10) drops the one
    // before the first item. For items "a" and " b" the splice becomes +a+“','”＋b, which joins the
    // arguments as 'a','b' in the eval string.
    e = "+" + (e.size() > 10 ? e.substr(10) : Text());
    t = apply(t, {{decl1, d}, {g(" ＋ {参数1}"), e}});
  } else if (sig.args != "()") {
    // A single argument replaces the whole placeholder, braces included, with the inner text.
    t = apply(t, {{decl1, decl + sig.inner + type}, {g("{参数1}"), sig.inner}});
  } else {
    // With no arguments the splice is cut out, so “('” ＋ {参数1} ＋ “')” becomes “('')” and the call
    // is Getpwd('').
    t = apply(t, {{decl1, ""}, {g("” ＋ {参数1} ＋ “"), ""}});
  }
  // Renames the subroutine (for example V8_Getpwd to V8_enc) and the function named in the eval
  // string.
  return replace_all(t, "Getpwd", sig.name);
}

Text build_csharp_call(int form, const Signature& sig, const Text& address) {
  const Text t = form == kFormCSharpEval ? csharp_eval_template()
                 : form == kFormCSharpRun ? csharp_run_template(address)
                                          : csharp_v8_template(address);
  // The inner text goes in unchanged, so "a, b" becomes the para literal and the C# code formats
  // the call as name(a, b).
  return apply(t, {{g("{方法名}"), sig.name}, {g("{参数}"), sig.inner}});
}

// The label is parsed once here; a form outside 0..6 returns empty text.
Text build_call_code(int form, const Text& label, const Text& address) {
  const Signature sig = parse_signature(label);
  switch (form) {
    case kFormModule: return build_module_call(sig, address);
    case kFormScriptObject:
    case kFormV8:
    case kFormV8Ex: return build_expression_call(form, sig, address);
    case kFormCSharpEval:
    case kFormCSharpRun:
    case kFormCSharpV8: return build_csharp_call(form, sig, address);
    default: return {};
  }
}

}  // namespace script
