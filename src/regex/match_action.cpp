/*
 * Checks the inputs, then runs the expression with the object and turns the run status and match
 * count into the page's GBK message. It returns empty text only when the search finished normally
 * and found at least one match, so the caller lists results only in that case.
 */
#include "regex/match_action.h"

#include "codec/qt_text.h"

namespace regex {

Text run_match(RegexObject& re, const MatchRequest& request) {
  if (request.expression.empty()) return codec::gbk("表达式为空！");
  if (request.text.empty()) return codec::gbk("源数据为空！");
  // The object takes case sensitivity, so the page's "ignore case" box is inverted here.
  if (!re.compile_and_execute(request.expression, request.text, !request.ignore_case, request.multiline,
                              request.global, /*quote_escape=*/true)) {
    return codec::gbk("正则创建失败，请检查正则表达式语句是否有误！");
  }
  // An abandoned search lists nothing, and says so: "no match" would be a wrong answer.
  switch (re.status()) {
    case RunStatus::MatchFailed:
      return codec::gbk("匹配中止：正则引擎达到了匹配步数上限（回溯过多），未列出任何匹配，请简化正则表达式后重试");
    case RunStatus::TimedOut:
      return codec::gbk("匹配中止：匹配超过了时间上限，未列出任何匹配，请简化正则表达式或缩小源数据后重试");
    case RunStatus::SubjectTooBig:
      return codec::gbk("匹配中止：源数据超过了正则引擎能处理的大小（4 GB），未列出任何匹配");
    default:
      break;
  }
  if (re.match_count() == 0) return codec::gbk("匹配失败，请检检查正则语句是否有误，数量：0");
  return {};
}

Text match_message_title() { return codec::gbk("墨衡助手"); }

}  // namespace regex
