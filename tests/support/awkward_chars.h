#pragma once
// Characters that break byte-wise scanning of program text: GBK characters whose trail byte equals
// ASCII punctuation or a letter, and characters GBK cannot hold, which program text carries as
// four-byte GB18030 sequences. Every workbench's table tests run their operations over these.
namespace test_text {

struct AwkwardChar {
  const char* utf8;
  const char* gbk;  // the bytes in program text
  const char* why;
};

inline constexpr AwkwardChar kAwkwardChars[] = {
    {"誠", "\xD5\x5C", "trail byte is a backslash"},
    {"擺", "\x94\x5B", "trail byte is ["},
    {"癩", "\xB0\x5D", "trail byte is ]"},
    {"皗", "\xB0\x7B", "trail byte is {"},
    {"皘", "\xB0\x7C", "trail byte is |"},
    {"皚", "\xB0\x7D", "trail byte is }"},
    {"癅", "\xB0\x40", "trail byte is @"},
    {"癪", "\xB0\x5E", "trail byte is ^"},
    {"癮", "\xB0\x61", "trail byte is a"},
    {"癆", "\xB0\x41", "trail byte is A"},
    {"€", "\x80", "the code page's one-byte euro sign"},
    {"가", "\x82\x37\xCF\x35", "basic plane, outside GBK"},
    {"😀", "\x94\x39\xFC\x36", "emoji, beyond the basic plane"},
    {"𠮷", "\x95\x34\xB2\x35", "CJK Extension B"},
};

}  // namespace test_text
