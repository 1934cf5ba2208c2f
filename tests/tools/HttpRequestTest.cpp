// The studio server's pure pieces: reading a request head within its
// bounds, the part of a file a Range header asks for, and whether a Host
// header names the studio itself.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "uHttpRange.h"
#include "uHttpRequestHead.h"
#include "uStudioHost.h"

namespace qx::tool {
namespace {

using EState = THeadReading::EState;

TEST(RequestHead, ReadsAWholeHeadAndWaitsForAPartOne) {
  const std::string head = "\r\nGET /a%20b?x HTTP/1.1\r\nHost: 127.0.0.1:9\r\nRANGE:  bytes=0-1 \r\n\r\nNEXT";
  const THeadReading reading = ReadRequestHead(head);
  ASSERT_EQ(reading.State, EState::Complete);
  EXPECT_EQ(reading.Head.Method, "GET");
  EXPECT_EQ(reading.Head.Target, "/a%20b?x");
  EXPECT_EQ(reading.Head.MinorVersion, 1);
  EXPECT_EQ(reading.Head.Header("range"), "bytes=0-1");
  EXPECT_EQ(reading.Length, head.size() - 4);
  for (size_t length = 0; length < head.size() - 4; ++length) {
    EXPECT_EQ(ReadRequestHead(head.substr(0, length)).State, EState::Incomplete) << length;
  }
}

TEST(RequestHead, RefusesWhatIsMalformedOrBeyondItsBounds) {
  struct TRow {
    std::string Bytes;
    int Status;
  };
  const std::vector<TRow> rows = {
      {"GET /" + std::string(kMaxRequestLine, 'a'), 414},
      {"GET /" + std::string(kMaxRequestLine, 'a') + " HTTP/1.1\r\n\r\n", 414},
      {"GET / HTTP/1.1\r\nX: " + std::string(kMaxRequestHead, 'b'), 431},
      {"GET / HTTP/1.1\r\n" + [] {
         std::string lines;
         for (size_t i = 0; i <= kMaxHeaderCount; ++i) lines += "X: 1\r\n";
         return lines;
       }() + "\r\n", 431},
      {"GET / HTTP/2.0\r\n\r\n", 400},
      {"GET /\r\n\r\n", 400},
      {"GET  / HTTP/1.1\r\n\r\n", 400},
      {"G(T / HTTP/1.1\r\n\r\n", 400},
      {"GET /\x01 HTTP/1.1\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nNo colon\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nX: 1\r\n folded\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nX: a\x7fz\r\n\r\n", 400},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Bytes.substr(0, 40));
    const THeadReading reading = ReadRequestHead(row.Bytes);
    EXPECT_EQ(reading.State, EState::Refused);
    EXPECT_EQ(reading.Status, row.Status);
    EXPECT_FALSE(reading.Reason.empty());
  }
}

TEST(ByteRange, OneRangeIsAPartAndAnythingElseTheWholeFile) {
  using EKind = TByteRange::EKind;
  struct TRow {
    std::optional<std::string> Header;
    uint64_t Size;
    EKind Kind;
    uint64_t First;
    uint64_t Last;
  };
  const std::vector<TRow> rows = {
      {std::nullopt, 10, EKind::Whole, 0, 0},
      {"bytes=0-0", 10, EKind::Part, 0, 0},
      {"bytes=2-", 10, EKind::Part, 2, 9},
      {"bytes=2-99", 10, EKind::Part, 2, 9},
      {"bytes=-3", 10, EKind::Part, 7, 9},
      {"bytes=-30", 10, EKind::Part, 0, 9},
      {" bytes= 1 - 2 ", 10, EKind::Part, 1, 2},
      {"bytes=10-", 10, EKind::Unsatisfiable, 0, 0},
      {"bytes=-0", 10, EKind::Unsatisfiable, 0, 0},
      {"bytes=0-", 0, EKind::Unsatisfiable, 0, 0},
      {"bytes=0-1,3-4", 10, EKind::Whole, 0, 0},
      {"bytes=3-1", 10, EKind::Whole, 0, 0},
      {"bytes=a-1", 10, EKind::Whole, 0, 0},
      {"bytes=-", 10, EKind::Whole, 0, 0},
      {"bytes=18446744073709551616-", 10, EKind::Whole, 0, 0},
      {"lines=1-2", 10, EKind::Whole, 0, 0},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Header.value_or("(none)"));
    const TByteRange range =
        RangeOf(row.Header ? std::optional<std::string_view>(*row.Header) : std::nullopt, row.Size);
    EXPECT_EQ(range.Kind, row.Kind);
    if (row.Kind == EKind::Part) {
      EXPECT_EQ(range.First, row.First);
      EXPECT_EQ(range.Last, row.Last);
    }
  }
}

TEST(StudioHost, OnlyTheLoopbackNamesWithTheServersPort) {
  struct TRow {
    std::optional<std::string> Host;
    uint16_t Port;
    bool Own;
  };
  const std::vector<TRow> rows = {
      {"127.0.0.1:8000", 8000, true},  {"localhost:8000", 8000, true},  {"LOCALHOST:8000", 8000, true},
      {"[::1]:8000", 8000, true},      {"127.0.0.1", 80, true},         {"[::1]", 80, true},
      {"127.0.0.1", 8000, false},      {"[::1]", 8000, false},          {"127.0.0.1:8001", 8000, false},
      {"127.0.0.1:", 8000, false},     {"evil.example:8000", 8000, false}, {"localhost.:8000", 8000, false},
      {"127.0.0.2:8000", 8000, false}, {"", 8000, false},              {std::nullopt, 8000, false},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Host.value_or("(none)"));
    EXPECT_EQ(AddressedToStudio(row.Host ? std::optional<std::string_view>(*row.Host) : std::nullopt, row.Port),
              row.Own);
  }
}

}  // namespace
}  // namespace qx::tool
