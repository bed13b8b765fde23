#pragma once
// The request page's request as code in other languages: curl (bash and Windows cmd), Python
// requests, C# HttpClient, JavaScript fetch and Go net/http. Each is written from what the page's
// own engine would put on the wire, so the code sends the same method, address, header lines,
// cookies and body bytes as the test run.
#include <optional>
#include <string_view>
#include <vector>

#include "codec/types.h"
#include "http/curl_transfer.h"
#include "http/request_assembly.h"
#include "http/request_spec.h"

namespace http {

enum class CodeTarget { easy_language, curl_bash, curl_cmd, python, csharp, fetch, go };

// The command line's names: e, curl, curl-cmd, python, csharp, fetch, go.
std::optional<CodeTarget> code_target_from_name(std::string_view name);
// Every target with its name and the picker's caption, in the picker's order.
struct CodeTargetInfo {
  CodeTarget target;
  const char* name;
  const char* caption;  // UTF-8
};
const std::vector<CodeTargetInfo>& code_targets();

// Code for a request as the engine would send it (not for easy_language, which needs the page).
Text wire_code(const WireRequest& wire, CodeTarget target);

// The page's request in the target's code; record is filled as the generator of the snippet fills it.
Text request_code_for(const RequestPage& page, RequestSpec& record, CodeTarget target, const Text& download_address);

// A body or text as a shell word: '…' when that is enough, else $'…' with escapes.
Text bash_quote(std::string_view text);
// A word for cmd followed by the C runtime: ^"…^" with carets before what cmd would act on.
Text cmd_quote(std::string_view text);
// Whether a cmd command line can carry the text: printable ASCII, line breaks, tabs and whole GBK
// characters (a Chinese console reads its bytes in pairs, so a stray high byte would take the next
// character with it; a CR or another control byte does not survive cmd at all).
bool cmd_line_can_carry(std::string_view text);

}  // namespace http
