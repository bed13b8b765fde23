// Address splitting and the cookie collection and merge shared by both engines.
#include <gtest/gtest.h>

#include "http/url_cookie.h"

using namespace http;

TEST(Url, HostPortPath) {
  const struct {
    Text url, host;
    int port;
    Text path;
  } cases[] = {
      {"http://x.y/a?b=1", "x.y", 80, "/a?b=1"},
      {"https://X.Y:81", "x.y", 81, "/"},
      {"https://a.b/c", "a.b", 443, "/c"},
      {"x.y:8080/p", "x.y", 8080, "/p"},
      {"http://h:abc/", "h", 0, "/"},
      {"http://Host.Example/Path/A", "host.example", 80, "/Path/A"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(url_host(c.url), c.host) << c.url;
    EXPECT_EQ(url_port(c.url), c.port) << c.url;
    EXPECT_EQ(url_path(c.url), c.path) << c.url;
  }
}

TEST(Headers, NameAndValue) {
  EXPECT_EQ(header_name("X-Test:  v "), "X-Test");
  EXPECT_EQ(header_value("X-Test:  v "), "v");
  EXPECT_EQ(header_value("no colon"), "");
  EXPECT_EQ(header_value("A: b:c"), "b:c");
  EXPECT_EQ(cookie_name(" a = 1"), "a");
  EXPECT_EQ(cookie_name("flag"), "flag");
}

// Only the Set-Cookie lines are kept, joined in order with "; ", attributes such as path=/
// included; a response without them gives an empty text.
TEST(Cookies, CollectFromSetCookieLines) {
  EXPECT_EQ(collect_set_cookies("HTTP/1.1 200 OK\r\nSet-Cookie: a=1; path=/\r\nSet-Cookie: b=2\r\nX: y\r\n\r\n"),
            "a=1; path=/; b=2");
  EXPECT_EQ(collect_set_cookies("HTTP/1.1 200 OK\r\n\r\n"), "");
}

// merge_cookies returns the merge and also writes it into old_c, while new_c only loses the blank
// after ';'. New cookies come first, then old ones whose name is not among them; "deleted" values
// are dropped, blanks around '=' go and repeats collapse. For example, "a=1; b=2" + "b=3;
// c=deleted" keeps b=3, drops c and keeps a=1, giving "b=3; a=1".
TEST(Cookies, MergeExamples) {
  const struct {
    Text old_in, new_in, merged, new_after;
  } cases[] = {
      {"a=1; c=3", "a=2;b=deleted", "a=2; c=3", "a=2;b=deleted"},
      {"x = 1", "", "x=1", ""},
      {"a=1; b=2", "b=3; c=deleted", "b=3; a=1", "b=3;c=deleted"},
      {"", "", "", ""},
      {"a=1;a=1", "", "a=1", ""},
  };
  for (const auto& c : cases) {
    Text old_c = c.old_in, new_c = c.new_in;
    EXPECT_EQ(merge_cookies(old_c, new_c), c.merged) << c.old_in << " + " << c.new_in;
    EXPECT_EQ(old_c, c.merged);
    EXPECT_EQ(new_c, c.new_after);
  }
}

// Items are split on the given separator and only the first copy of each is kept, in its original
// position.
TEST(Cookies, DedupeKeepsFirstOccurrence) {
  EXPECT_EQ(dedupe_items("a; b; a; c; b", "; "), "a; b; c");
  EXPECT_EQ(dedupe_items("", "; "), "");
}
