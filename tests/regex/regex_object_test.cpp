// The regex object as its callers use it: compile and run, then read matches and groups by index.
#include <gtest/gtest.h>

#include "codec/qt_text.h"
#include "regex/regex_codegen.h"
#include "regex/regex_object.h"
#include "support/awkward_chars.h"

namespace {

using codec::gbk;

TEST(RegexObject, ListsMatchesAndGroupsAsGbkText) {
  regex::RegexObject re;
  ASSERT_TRUE(re.compile_and_execute(gbk("(\\d)(\\d)|(中文)"), gbk("a12中文b34")));
  ASSERT_EQ(re.match_count(), 3);
  EXPECT_EQ(re.group_count(), 3);
  EXPECT_EQ(re.match_value(1), "12");
  EXPECT_EQ(re.submatch_value(1, 2), "2");
  EXPECT_EQ(re.match_value(2), gbk("中文"));
  EXPECT_EQ(re.submatch_value(2, 1), "");  // took no part
  EXPECT_EQ(re.submatch_value(2, 3), gbk("中文"));
  EXPECT_EQ(re.match_value(3), "34");
  // Out of range reads give empty text rather than anything undefined.
  EXPECT_EQ(re.match_value(0), "");
  EXPECT_EQ(re.match_value(4), "");
  EXPECT_EQ(re.submatch_value(1, 4), "");
  EXPECT_EQ(re.submatch_value(1, 0), "");
}

TEST(RegexObject, OptionsCaseGlobalAndMultiline) {
  regex::RegexObject re;
  ASSERT_TRUE(re.compile_and_execute("ab", "AB ab", /*case_sensitive=*/true));
  EXPECT_EQ(re.match_count(), 1);
  ASSERT_TRUE(re.compile_and_execute("ab", "AB ab", false, true, /*global=*/false));
  ASSERT_EQ(re.match_count(), 1);
  EXPECT_EQ(re.match_value(1), "AB");
  ASSERT_TRUE(re.compile_and_execute("^\\w+", "one\r\ntwo", false, /*multiline=*/false));
  EXPECT_EQ(re.match_count(), 1);
  ASSERT_TRUE(re.compile_and_execute("^\\w+", "one\r\ntwo", false, /*multiline=*/true));
  EXPECT_EQ(re.match_count(), 2);
}

TEST(RegexObject, QuoteMarkerStandsForDoubleQuoteOnlyWhenAsked) {
  regex::RegexObject re;
  Text pattern = gbk("value=#引号(\\w+)#引号");
  ASSERT_TRUE(re.compile_and_execute(pattern, "<a value=\"x1\">", false, true, true, /*quote_escape=*/true));
  ASSERT_EQ(re.match_count(), 1);
  EXPECT_EQ(re.submatch_value(1, 1), "x1");
  ASSERT_TRUE(re.compile_and_execute(pattern, "<a value=\"x1\">", false, true, true, false));
  EXPECT_EQ(re.match_count(), 0);
  EXPECT_EQ(regex::expand_quote_marks(gbk("#引号#引#引号")), gbk("\"#引\""));
}

TEST(RegexObject, RejectedPatternAndRerunLeaveNoOldMatches) {
  regex::RegexObject re;
  ASSERT_TRUE(re.compile_and_execute("a", "aaa"));
  EXPECT_EQ(re.match_count(), 3);
  EXPECT_FALSE(re.compile_and_execute("(a", "aaa"));
  EXPECT_EQ(re.status(), regex::RunStatus::BadPattern);
  EXPECT_EQ(re.match_count(), 0);
  EXPECT_EQ(re.match_value(1), "");
  ASSERT_TRUE(re.compile_and_execute("b", "aaa"));
  EXPECT_EQ(re.match_count(), 0);
  EXPECT_EQ(re.status(), regex::RunStatus::Ok);
}

TEST(RegexObject, PathologicalPatternGivesUpInsteadOfHanging) {
  regex::RegexObject re;
  Text subject(40, 'a');
  subject += 'b';
  // Found matches before the engine gives up are dropped too: a half list would pass for the answer.
  ASSERT_TRUE(re.compile_and_execute("x|(a+)+$", "x " + subject));
  EXPECT_EQ(re.status(), regex::RunStatus::MatchFailed);
  EXPECT_EQ(re.match_count(), 0);
  // The object is usable again afterwards.
  ASSERT_TRUE(re.compile_and_execute("a+", subject));
  EXPECT_EQ(re.match_count(), 1);
  // Many attempts that each stay under the match limit still end when the search runs out of time.
  re.set_limits(10'000'000, 0);
  ASSERT_TRUE(re.compile_and_execute("a", Text(200, 'a')));
  EXPECT_EQ(re.status(), regex::RunStatus::TimedOut);
  EXPECT_EQ(re.match_count(), 0);
}

TEST(RegexObject, ManyMatchesOverABigSubject) {
  Text subject;
  for (int i = 0; i < 100000; ++i) subject += gbk("价") + std::to_string(i) + ",";
  regex::RegexObject re;
  ASSERT_TRUE(re.compile_and_execute(gbk("价(\\d+)"), subject));
  ASSERT_EQ(re.match_count(), 100000);
  EXPECT_EQ(re.submatch_value(100000, 1), "99999");
  EXPECT_EQ(re.match_value(5), gbk("价4"));
}

}  // namespace

TEST(RegexObject, AwkwardCharactersAreOneCharacterEach) {
  // Trail bytes that equal "\", "[", "{", "|" or a letter stay inside their character, and characters
  // outside GBK are one character for ".", for classes and for groups.
  for (const auto& c : test_text::kAwkwardChars) {
    const Text ch = c.gbk;
    regex::RegexObject re;
    ASSERT_TRUE(re.compile_and_execute("x(.)y", "x" + ch + "y")) << c.why;
    ASSERT_EQ(re.match_count(), 1) << c.why;
    EXPECT_EQ(re.submatch_value(1, 1), ch) << c.why;
    ASSERT_TRUE(re.compile_and_execute("(" + ch + ")+[^a]", ch + ch + "b")) << c.why;
    ASSERT_EQ(re.match_count(), 1) << c.why;
    EXPECT_EQ(re.match_value(1), ch + ch + "b") << c.why;
    EXPECT_EQ(re.submatch_value(1, 1), ch) << c.why;
    EXPECT_EQ(regex::build_universal_expression("a" + ch + "b", "a,b"),
              "([\\s\\S]*?)" + ch + "([\\s\\S]*?)") << c.why;
  }
}
