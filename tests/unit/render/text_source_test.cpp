/*
 * Checks how raw bytes become UTF-8 text and how such text is cut into lines. Small helpers turn
 * each result into one string, so every case is a single comparison.
 */
#include "render/text/text_source.h"

#include <gtest/gtest.h>

#include <string>

#include "render/text/text_print.h"

namespace korvalen::render {
namespace {

std::string Normalised(const std::string& bytes) {
  security::PlainBytes plain(bytes.begin(), bytes.end());
  NormaliseTextEncoding(plain);
  return std::string(plain.begin(), plain.end());
}

std::string Lines(const std::string& text) {
  std::string joined;
  TextLines lines(text);
  while (const std::optional<std::string_view> line = lines.Next()) joined += "[" + std::string(*line) + "]";
  return joined;
}

TEST(TextLines, LinesEndAtCrLfOrBoth) {
  EXPECT_EQ(Lines("a\r\nb\rc\nd"), "[a][b][c][d]");
  EXPECT_EQ(Lines("a\n"), "[a]");
  EXPECT_EQ(Lines("a\n\r\nb\n\n"), "[a][][b][]");
  EXPECT_EQ(Lines("\r"), "[]");
  EXPECT_EQ(Lines(""), "");
  // CR LF counts as one line end only in that order. Here LF ends "a" and the CR after it ends an
  // empty line.
  EXPECT_EQ(Lines("a\n\rb"), "[a][][b]");
}

TEST(NormaliseTextEncoding, MakesUtf8FromBomsAndMalformedBytes) {
  EXPECT_EQ(Normalised("\xEF\xBB\xBFhead|\xC3\x91"), "head|\xC3\x91");
  EXPECT_EQ(Normalised("plain \xC3\x93"), "plain \xC3\x93");
  // The length is given because of the zero bytes. The pair D1 00 is U+00D1, low byte first, and
  // becomes C3 91.
  EXPECT_EQ(Normalised(std::string("\xFF\xFEh\0\xD1\0\n\0", 8)), "h\xC3\x91\n");
  EXPECT_EQ(Normalised(std::string("\xFE\xFF\0h\0\xD3", 6)), "h\xC3\x93");
  // An odd last byte of UTF-16 is dropped rather than read past.
  EXPECT_EQ(Normalised(std::string("\xFF\xFEh\0i", 5)), "h");
  EXPECT_EQ(Normalised("bad \xFF byte"), "bad \xEF\xBF\xBD byte");
  EXPECT_EQ(Normalised(std::string("nul\0end", 7)),
            "nul\xEF\xBF\xBD"
            "end");
  EXPECT_EQ(Normalised(""), "");
}


}  // namespace
}  // namespace korvalen::render
