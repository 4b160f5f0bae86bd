/*
 * Pins down the text forms of crash data. A spool record is one line of tab-separated fields that
 * starts with v1 and ends with a lone dot, and a run marker has the same shape with m1. Escaping
 * keeps tabs and line breaks out of the fields, so the formatter's output can be split again and
 * parsed back to an equal value. Selection then works on a whole spool text, skipping lines that
 * do not parse.
 */
#include <gtest/gtest.h>

#include "core/crash.hpp"

namespace core {
namespace {

SpoolRecord record(std::string message, std::string location = "a.cpp:1:1", std::uint64_t at_ms = 1) {
  return SpoolRecord{at_ms, "0.1.33", "linux", "main", std::move(location), std::move(message), "stack"};
}

TEST(SpoolFormat, EscapesExactlyTabLineBreaksAndPercent) {
  // The space stays as it is; the percent sign is escaped too, or the text could not be decoded
  // unambiguously.
  EXPECT_EQ(escape_field("a\tb\nc\rd%e f"), "a%09b%0Ac%0Dd%25e f");
  // Decoding is wider than encoding: it takes lower-case hex digits, and escapes such as %41 that
  // the encoder would not write.
  EXPECT_EQ(unescape_field("a%09b%0ac%0Dd%25e%41"), "a\tb\nc\rd%eA");
  // The last two inputs have well-formed escapes but decode to bytes that are not valid UTF-8.
  for (std::string_view bad : {"%", "%2", "%zz", "x%4", "%C3%28", "%FF"})
    EXPECT_EQ(unescape_field(bad), std::nullopt) << bad;
}

TEST(SpoolFormat, LineRoundTripsAndPercentStaysPercent) {
  const SpoolRecord original = record("100% done\nnext", "x.cpp:2:3", 1700000000000);
  const std::string line = format_spool_line(original);
  EXPECT_EQ(line, "v1\t1700000000000\t0.1.33\tlinux\tmain\tx.cpp:2:3\t100%25 done%0Anext\tstack\t.\n");
  // The parser takes the line without its LF, so the last character is cut off first.
  EXPECT_EQ(parse_spool_line(std::string_view(line).substr(0, line.size() - 1)), original);
  // One leading plus sign and one trailing CR are tolerated.
  EXPECT_EQ(parse_spool_line("v1\t+5\tv\tp\tt\tl\tm\ts\t.\r")->at_ms, 5u);
}

TEST(SpoolFormat, RejectsMalformedLines) {
  for (std::string_view bad : {
           "v2\t1\tv\tp\tt\tl\tm\ts\t.",
           "v1\t1\tv\tp\tt\tl\tm\ts\t..",
           "v1\t1\tv\tp\tt\tl\tm\ts",
           "v1\t1\tv\tp\tt\tl\tm\ts\t.\textra",
           "v1\t-1\tv\tp\tt\tl\tm\ts\t.",
           "v1\t++1\tv\tp\tt\tl\tm\ts\t.",
           "v1\t\tv\tp\tt\tl\tm\ts\t.",
           "v1\t18446744073709551616\tv\tp\tt\tl\tm\ts\t.",
           "v1\t1\tv\tp\tt\tl\tbad%\ts\t.",
           "",
       })
    EXPECT_EQ(parse_spool_line(bad), std::nullopt) << testing::PrintToString(bad);
  // This is 2^64 - 1, the largest time that fits; the list above rejects the value one higher.
  EXPECT_EQ(parse_spool_line("v1\t18446744073709551615\tv\tp\tt\tl\tm\ts\t.")->at_ms, UINT64_MAX);
}

TEST(SpoolSelection, SkipsBadLinesDeduplicatesAndKeepsTheNewestFive) {
  std::string content;
  for (int i = 1; i <= 7; ++i) content += format_spool_line(record("m" + std::to_string(i)));
  content += "garbage\n";
  content += format_spool_line(record("m3"));                   // same message and location: dropped
  content += format_spool_line(record("m3", "other.cpp:1:1"));  // other location: kept
  const auto selected = select_spool_records(content);
  ASSERT_EQ(selected.size(), 5u);
  // Eight distinct records remain, m1 to m7 and then the second m3, and the last five stay in file
  // order. All times are 1 here, so newest means latest in the text.
  const std::string expected[] = {"m4", "m5", "m6", "m7", "m3"};
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(selected[i].message, expected[i]);
  EXPECT_EQ(selected[4].location, "other.cpp:1:1");

  // A final line without LF still counts; CRLF endings are tolerated.
  std::string crlf = format_spool_line(record("a"));
  // The insert position is that of the LF, so the line now ends in CR LF.
  crlf.insert(crlf.size() - 1, "\r");
  std::string unterminated = format_spool_line(record("b"));
  unterminated.pop_back();
  EXPECT_EQ(select_spool_records(crlf + unterminated).size(), 2u);
}

TEST(MarkerFormat, RoundTripsAndRejectsMalformed) {
  const RunMarker marker{100, 200, "0.1.33\tx", "linux"};
  EXPECT_EQ(format_marker(marker), "m1\t100\t200\t0.1.33%09x\tlinux\t.\n");
  EXPECT_EQ(parse_marker(format_marker(marker)), marker);
  // Blank line ends after the marker are accepted, but an extra field is not.
  EXPECT_EQ(parse_marker("m1\t+1\t2\tv\tp\t.\r\n\n"), (RunMarker{1, 2, "v", "p"}));
  for (std::string_view bad : {"", "m1\t1\t2\tv\tp", "m2\t1\t2\tv\tp\t.", "m1\tx\t2\tv\tp\t.",
                               "m1\t1\t2\t%\tp\t.", "m1\t1\t2\tv\tp\t.\tx"})
    EXPECT_EQ(parse_marker(bad), std::nullopt) << testing::PrintToString(bad);
}

}  // namespace
}  // namespace core
