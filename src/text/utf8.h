#pragma once
// UTF-8 as the program reads and writes it: only the shortest form of a code point
// from U+0000 to U+10FFFF, surrogates excluded, counts as valid.
#include <cstddef>
#include <string>
#include <string_view>

namespace mirvane {

// The length of the sequence a lead byte starts, going by the byte alone: 2 for
// C2-DF, 3 for E0-EF, 4 for F0-F4, and 0 for every other byte, ASCII included.
std::size_t utf8SequenceLength(unsigned char lead);

// Decodes the sequence at the start of text into code. Returns its length in bytes,
// or 0 when text is empty or does not start with a valid sequence.
std::size_t decodeUtf8(std::string_view text, char32_t& code);

// Appends the encoding of a valid code point.
void appendUtf8(std::string& out, char32_t code);

}  // namespace mirvane
