// Our engine against node's RegExp: the same expressions, subjects and flags, compared match by match
// and group by group. Users write these expressions for a JavaScript-dialect engine, so every difference
// here is a fault of ours (the README lists the few that cannot be removed).
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <string>
#include <vector>

#include "codec/qt_text.h"
#include "regex/regex_object.h"

namespace {

// One comparison input: the expression and subject are UTF-8 literals, and the flags string is
// read for the letters g, i and m, so an empty string means a single case-sensitive, non-multiline
// search.
struct Case {
  const char* pattern;
  const char* subject;
  const char* flags;  // "g", "i", "m" as RegExp takes them
};

// The cases are run in this order by both engines, and the outcomes are compared by position. The
// last group holds expressions that node must reject, so each of those cases passes only when our
// compile fails as well.
const Case kCases[] = {
    {R"(\d+)", "a12b34", "g"},
    {R"((\d)(\d))", "a12b34", "g"},
    {R"(\u4e2d\u6587)", "中文测试中文", "g"},
    {R"([\u4e00-\u9fa5]+)", "abc中文def汉字ghi，。", "g"},
    {R"([^\x00-\xff]+)", "ab中文，。cd（全角）", "g"},
    {R"([\u4e00-\u9fa5])", "Ａ中b", "gi"},
    {R"((a)?b\1)", "b ab", "g"},
    {R"(\1(a))", "aa", "g"},
    {R"((x)|(y)\2)", "xyy", "g"},
    {R"(a*?)", "aaa", "g"},
    {R"(a*)", "baaac", "g"},
    {R"(x*)", "中文a", "g"},
    {R"(<.+?>)", "<a><b>", "g"},
    {R"((?:a|b)*?c)", "ababc", "g"},
    {R"(\d+(?=元))", "12元34块56元", "g"},
    {R"(\d+(?!元|\d))", "12元34块56元", "g"},
    {R"(^\w*$)", "ab\r\ncd\r\n", "gm"},
    {R"(^)", "a\r\nb", "gm"},
    {R"($)", "a\r\nb", "gm"},
    {R"(^.*$)", "abc\n", "g"},
    {R"(^a|b$)", "a\nb\nab", "g"},
    {R"(.+)", "第一行\r\n第二行\n", "g"},
    {R"(a.c)", "a\rc a\nc abc", "g"},
    {R"(abc)", "ABC aBc abc", "gi"},
    {R"([a-z]+)", "HeLLo World", "gi"},
    {R"(σ+)", "ΣσΣ", "gi"},
    {R"(ｂ+)", "ＡＢｂ", "gi"},
    {R"(д)", "ДдЖ", "gi"},
    {R"(\s+)", "a\u3000b c\td", "g"},
    {R"(\S+)", "a\u3000b c\td", "g"},
    {R"([^\s]+)", "全角\u3000空格", "g"},
    {R"([\S]+)", "全角\u3000空格", "g"},
    {R"(\bfoo\b)", "foo foobar 中foo", "g"},
    {R"(\B\d)", "a1 22", "g"},
    {R"(\x41\u0042\x4g\u12)", "ABx4gu12", "g"},
    {R"(a\vb\fc)", "a\vb\fc", "g"},
    {R"(a{2}|b{2,}|c{1,2})", "aaaaa bbbbb ccc", "g"},
    {R"(a{,2}x{y}})", "a{,2}x{y}}", "g"},
    {R"(\101\8)", "A8", "g"},
    {R"([\d-x]+)", "5-x-7", "g"},
    {R"([^])", "a\nb", "g"},
    {R"(a[]b)", "ab a[]b", "g"},
    {R"((?<year>\d{4})-(?<m>\d\d)-\k<year>)", "2024-05-2024 1999-01-2000", "g"},
    {R"((a|ab)(c|bcd)(d*))", "abcd", "g"},
    {R"((\w+)\s(\w+))", "John Smith", "g"},
    {R"(href *= *['"]*(\S+)["'])", "<a href=\"x.html\">链接</a>", "g"},
    {R"(<(\S*?)[^>]*>.*?</\1>|<.*? />)", "<b>粗体</b><br /><i>x</b>", "g"},
    {R"([1-9]\d{5}(?!\d))", "邮编100086号1234567", "g"},
    {R"(\d{3}-\d{8}|\d{4}-\d{7})", "010-12345678 0755-1234567", "g"},
    {R"(^\s*|\s*$)", "  ab  ", "g"},
    {R"(开始关键字([\s\S]*?)结束关键字)", "开始关键字一\r\n二结束关键字", "g"},
    {R"(\n\s*\r)", "a\n  \r\nb", "g"},
    {R"(\h\p\.)", "hp.", "g"},
    {R"(\cJ|\c)", "\n\\c", "g"},
    {R"(\d+)", "a12b34", ""},
    {R"(^[a-zA-Z][a-zA-Z0-9_]{4,15}$)", "user_01", "gm"},
    {R"(\w+@\w+\.\w+)", "联系 me@example.com 或 you@host.cn", "g"},
    // Expressions the dialect rejects must be rejected by ours too.
    {R"(a**)", "a", "g"},
    {R"(a++)", "a", "g"},
    {R"((ab)", "ab", "g"},
    {R"(ab))", "ab", "g"},
    {R"([b-a])", "a", "g"},
    {R"(ab\)", "ab", "g"},
    {R"((?i)a)", "a", "g"},
    {R"(*a)", "a", "g"},
    {R"(a{3,2})", "a", "g"},
};

// The result of one case from either engine. Each row holds the whole match first and then every
// group in order. When error is set, matches stays empty.
struct Outcome {
  bool error = false;
  std::vector<std::vector<std::string>> matches;  // a group that took no part is ""
};

// Sends every case to a single node process as one compact JSON array on stdin. It reads back an
// array with one object per case, each carrying "error" and "matches". A missing "error" reads as
// false, and a null group becomes "" so it compares equal to our empty submatch.
std::vector<Outcome> run_node(const QString& node) {
  QJsonArray input;
  for (const Case& c : kCases) {
    input.append(QJsonObject{{"pattern", QString::fromUtf8(c.pattern)},
                             {"subject", QString::fromUtf8(c.subject)},
                             {"flags", QString::fromUtf8(c.flags)}});
  }
  QProcess proc;
  // The script path comes from a compile definition, so the test does not depend on the working
  // directory.
  proc.start(node, {QStringLiteral(MOHENG_REGEX_FIXTURES "/js_exec.js")});
  EXPECT_TRUE(proc.waitForStarted());
  proc.write(QJsonDocument(input).toJson(QJsonDocument::Compact));
  // Closing stdin marks the end of the input array.
  proc.closeWriteChannel();
  // The timeout is 60 seconds. If node gives no output or unparsable output, the parsed array is
  // empty and the size assertion in the test fails.
  EXPECT_TRUE(proc.waitForFinished(60000));
  std::vector<Outcome> out;
  for (const QJsonValue& v : QJsonDocument::fromJson(proc.readAllStandardOutput()).array()) {
    Outcome o;
    o.error = v.toObject().value("error").toBool();
    for (const QJsonValue& m : v.toObject().value("matches").toArray()) {
      std::vector<std::string> row;
      for (const QJsonValue& g : m.toArray()) row.push_back(g.isNull() ? "" : g.toString().toStdString());
      o.matches.push_back(row);
    }
    out.push_back(o);
  }
  return out;
}

// Runs one case through our engine on GBK text. A failed compile is recorded as an error with no
// matches. Every match and group is converted back to UTF-8 so it can be compared with node's
// strings.
Outcome run_ours(const Case& c) {
  std::string flags = c.flags;
  regex::RegexObject re;
  Outcome o;
  // The argument order is case-sensitive, multiline, global. Case sensitivity is the absence of
  // 'i', so the flags "gi" give false, true-for-'m'-absent false, and global true.
  bool ok = re.compile_and_execute(codec::gbk(c.pattern), codec::gbk(c.subject),
                                   flags.find('i') == std::string::npos, flags.find('m') != std::string::npos,
                                   flags.find('g') != std::string::npos);
  if (!ok) {
    o.error = true;
    return o;
  }
  // Matches and groups are 1-based. A group that took no part reads as "", which matches how
  // node's nulls are stored.
  for (int i = 1; i <= re.match_count(); ++i) {
    std::vector<std::string> row{codec::utf8(re.match_value(i))};
    for (int j = 1; j <= re.group_count(); ++j) row.push_back(codec::utf8(re.submatch_value(i, j)));
    o.matches.push_back(row);
  }
  return o;
}

TEST(JsDialect, MatchesNodeRegExpCaseByCase) {
  // The build requires node and passes the one it found.
  const QString node = QStringLiteral(MOHENG_NODE);
  std::vector<Outcome> expected = run_node(node);
  // Checked before indexing so a short or missing node reply cannot read past the vector.
  ASSERT_EQ(expected.size(), std::size(kCases));
  for (size_t k = 0; k < std::size(kCases); ++k) {
    const Case& c = kCases[k];
    // Every following failure message names the case that produced it.
    SCOPED_TRACE(std::string("pattern ") + c.pattern + " flags " + c.flags);
    // Every subject survives the trip through GBK, so both engines see the same characters.
    ASSERT_EQ(codec::utf8(codec::gbk(c.subject)), c.subject);
    Outcome ours = run_ours(c);
    // Error cases also compare their empty match lists, so a pattern we accept but node rejects
    // fails both checks.
    EXPECT_EQ(ours.error, expected[k].error);
    EXPECT_EQ(ours.matches, expected[k].matches);
  }
}

}  // namespace
