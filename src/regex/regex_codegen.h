#pragma once
// The regex page's generators: two fixed Easy Language subroutines for matching with the module's regex
// class, and the universal-expression builder that turns a sample text into an expression.
#include "codec/types.h"

namespace regex {

// The subroutine of "生成易代码[简单]".
Text simple_snippet();
// The subroutine of "生成易代码[完整]"; its remark gives the module's download address.
Text full_snippet(const Text& module_download_address);

// Every occurrence of each comma-separated piece of `pieces` in `source` (ASCII case ignored, pieces in
// order, each on the result of the previous ones) becomes the lazy catch-all group "([\s\S]*?)".
// Nothing else is escaped: "." and "?" of the source stay operators.
Text build_universal_expression(const Text& source, const Text& pieces);

}  // namespace regex
