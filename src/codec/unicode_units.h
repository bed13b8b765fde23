#pragma once
// The one converter between program text and Unicode; every other conversion in the program goes
// through it. Program text is GBK exactly as the platform's code page 936 writes it (0x80 is the euro
// sign), extended as GB18030 extends it: a character GBK cannot hold is written as its four-byte
// GB18030 sequence and read back as itself, so no character is lost. The tables are generated from
// ICU at build time (gbk_table_gen.cpp); UTF-8 and UTF-16 are done by hand on the hot paths.
#include <string>
#include <string_view>

#include "codec/types.h"

namespace codec::units {

// The character that starts at pos (pos < text.size()) and its length in bytes, which is always
// char_length(text, pos). Bytes that are no character read as U+FFFD.
char32_t code_point_at(std::string_view text, size_t pos, size_t& length);
// Appends one character in program text, as it stands (no normalising): U+FFFD and surrogate halves,
// which stand for characters already lost, are written "?".
void append_code_point(Text& out, char32_t cp);

// Appends one code point as UTF-16 units (a surrogate pair beyond the basic plane).
void append_units(std::u16string& out, char32_t cp);

// Appends one code point as UTF-8 bytes (a lone surrogate is written as its three bytes, as
// JavaScript's own strings may hold one).
void append_utf8(std::string& out, char32_t cp);

// Program text to UTF-16 units.
std::u16string from_gbk(std::string_view gbk);
// The same units written to `out`, which has room for gbk.size() units (no character gives more units
// than it has bytes); returns how many were written.
size_t from_gbk_into(std::string_view gbk, char16_t* out);
// UTF-16 units to program text after precomposing them (NFC), as the platform's converter does.
Text to_gbk(std::u16string_view units);
// UTF-8 bytes to units; each maximal invalid subsequence becomes U+FFFD.
std::u16string from_utf8(std::string_view utf8);
// Units to UTF-8; a surrogate half without its partner becomes U+FFFD.
std::string to_utf8(std::u16string_view units);

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool is_valid_utf8(std::string_view utf8);

// The direct paths, without UTF-16 in between: the same results as to_utf8(from_gbk(gbk)) and
// to_gbk(from_utf8(utf8)), table-driven for big texts.
std::string gbk_to_utf8(std::string_view gbk);
// The same into out, reusing its memory: fresh pages for a big text cost more than converting it.
void gbk_to_utf8(std::string_view gbk, std::string& out);
Text utf8_to_gbk(std::string_view utf8);

}  // namespace codec::units
