// Answers of a hostile or broken server: damaged containers, endless and compressed bodies, lengths that
// lie, a server that drips.
#include <zlib.h>

#include <fstream>
#include <memory>

#include "common/base64.h"
#include "hostile_fixture.h"
#include "support/job_server.h"

namespace korvalen::test {
namespace {

using testing::HasSubstr;
using testing::Not;

constexpr unsigned char kPrinter = 1;
constexpr unsigned char kPort = 2;

// The body travels as Base64 because JSON strings hold UTF-8 text, which a container need not be:
// the length -5, for one, contains FF bytes.
nlohmann::json Answer(const std::string& body) {
  return {{"path", "/job"}, {"body_base64", Base64Encode(body)}};
}

TEST_F(Hostile, ADamagedContainerIsRefusedWholeAndPrintsNothing) {
  const std::string record = PrinterRecord(kPrinter, "raw-capture");
  // A single container has a header of 12 bytes: the four of its mark, the content length and the
  // job length. The third case therefore needs 12 + 1000 = 1012 bytes, while its body has 12 + 5 +
  // 12 = 29. In an indexed container the job ends count from the byte after the index. The last
  // case has an index of 5 + 4 + 2 * 4 = 17 bytes, so its second job ends at 17 + 400 = 417. Its
  // first job is sound, with 4 + 3 + 12 = 19 bytes, and still must not be printed.
  const struct {
    std::string name;
    std::string body;
    std::string reason;
  } cases[] = {
      {"negative content length", std::string("cpj\x02", 4) + Int32(-5) + Int32(10) + std::string(10, 'x'),
       "the job's content length -5 is negative"},
      {"total shorter than its content",
       std::string("cpj\x02", 4) + Int32(10) + Int32(5) + std::string(10, 'x'),
       "the job's length 5 is shorter than its content length 10"},
      {"job past the end", std::string("cpj\x02", 4) + Int32(5) + Int32(1000) + "abcde" + record,
       "the job needs 1012 bytes, the body has 29."},
      {"most negative lengths", std::string("cpj\x02", 4) + Int32(INT32_MIN) + Int32(INT32_MIN) + record,
       "the job's content length -2147483648 is negative."},
      {"index larger than the body", std::string("cpjg\x02", 5) + Int32(INT32_MAX) + record,
       "its index of 2147483647 jobs does not fit into the body of 21 bytes"},
      {"job ending before its start",
       std::string("cpjg\x02", 5) + Int32(2) + Int32(20) + Int32(10) + Int32(3) + "abc" + record +
           std::string(10, 'p'),
       "job 2 ends at 10, before its own start 20 and length field"},
      {"content past its job's end",
       std::string("cpjg\x02", 5) + Int32(1) + Int32(8) + Int32(100) + "abcd" + std::string(100, 'p'),
       "job 1's content length 100 runs past its end"},
      {"second job past the body",
       std::string("cpjg\x02", 5) + Int32(2) + Int32(7 + 12) + Int32(400) + Int32(3) + "abc" + record,
       "job 2 ends at byte 417"},
  };
  CaptureFolder capture(Env(), "raw-capture");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a server of its own, since the answers all use the same path.
    JobServer server(nlohmann::json::array({Answer(c.body)}));
    const BoundedResult r = CheckedJob(server.Url("/job"));
    EXPECT_EQ(r.process.exit_code, 1);
    EXPECT_THAT(r.process.err, HasSubstr("The job container is damaged: " + c.reason))
        << r.process.err.substr(r.process.err.rfind('\n', r.process.err.size() - 3));
  }
  // One capture spans the whole loop, so a job printed by any of the cases fails the test here.
  EXPECT_TRUE(capture.NewOnceDrained().empty());
}

// Gzip of `size` zero bytes, made in pieces so that the test itself stays small.
std::string GzipOfZeros(std::size_t size) {
  z_stream stream{};
  // Adding 16 to the window bits of 15 makes zlib write a gzip header and trailer instead of its
  // own, as the Content-Encoding of the answer requires.
  EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY), Z_OK);
  const std::string zeros(1 << 20, '\0');
  std::string out;
  char buffer[1 << 16];
  // The comparison includes equality so that a size that is a multiple of 1 MiB still gets its
  // finishing pass. For 1.5 GiB the passes 1 to 1536 feed a full block each, and pass 1537 feeds
  // nothing and only ends the stream. With a size of 1.5 MiB the second pass is the last and feeds
  // half a block.
  for (std::size_t done = 0; done <= size; done += zeros.size()) {
    const bool last = done + zeros.size() > size;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    stream.avail_in = static_cast<uInt>(last ? size - done : zeros.size());
    // A full output buffer means that deflate may hold more, so it is called again until it leaves
    // room in the buffer. Setting the next input earlier would lose what is still unread.
    do {
      stream.next_out = reinterpret_cast<Bytef*>(buffer);
      stream.avail_out = sizeof buffer;
      deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
      out.append(buffer, sizeof buffer - stream.avail_out);
    } while (stream.avail_out == 0);
  }
  deflateEnd(&stream);
  return out;
}

TEST_F(Hostile, AnAnswerTooLargeForMemoryEndsWithAMessage) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the bound is an address-space limit, which AddressSanitizer's shadow memory rules out";
#endif
  // 64 KiB repeated 40000 times comes to about 2.4 GiB, well over the address space of the run.
  const std::string block(1 << 16, 'x');
  // Both answers outgrow the 1 GiB address space of the run: one is sent whole, the other inflates.
  const std::string bomb = GzipOfZeros(std::size_t{3} << 29);  // 1.5 GiB in about 1.5 MB
  // The compressed body has to stay small, so that it is the inflated size that runs out of memory
  // and not the download.
  ASSERT_LT(bomb.size(), 4u << 20);
  const struct {
    std::string name;
    nlohmann::json answer;
  } cases[] = {
      {"endless", {{"path", "/job"}, {"body", block}, {"repeat", 40000}, {"transfer", "close"}}},
      {"gzip bomb",
       {{"path", "/job"}, {"body_base64", Base64Encode(bomb)}, {"headers", {{"Content-Encoding", "gzip"}}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    JobServer server(nlohmann::json::array({c.answer}));
    const BoundedResult r = CheckedJob(server.Url("/job"));
    EXPECT_EQ(r.process.exit_code, 1);
    // The program refused the answer itself: no other protocol version is tried, it would fetch it again.
    EXPECT_EQ(server.Requests().size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // output begins with the text. The size that follows "for a response of" is left open.
    EXPECT_EQ(r.process.err.rfind("[Error Report - Korvalen Processor]\nKorvalen Error: Unable to connect to "
                                  "the URL " +
                                      server.Url("/job") +
                                      " (Status Code: -1).\n\nStack Trace: HTTP Code: -1 - Error: No memory "
                                      "for a response of ",
                                  0),
              0u)
        << r.process.err.substr(0, 3000);
    EXPECT_THAT(r.process.err, Not(HasSubstr("(TLS 1.3)")));
    // The peak is in KiB, so 1 << 20 of them is the same 1 GiB as the default address space.
    EXPECT_LT(r.max_rss_kib, 1L << 20);
  }
}

TEST_F(Hostile, LengthsThatLieEndWithAMessageAndPrintNothing) {
  // The container has 12 bytes of header, 11 of content and 12 of printer record, 35 in all. A
  // Content-Length of 20 hides the last 15 from the client, which then sees a complete answer with
  // a damaged job in it. In the other two cases the transfer itself ends too early, and the
  // message comes from there.
  const std::string job = SingleJob("PCC=1|label", PrinterRecord(kPrinter, "raw-capture"));
  const struct {
    std::string name;
    nlohmann::json answer;
    std::string message;
  } cases[] = {
      {"longer than sent",
       {{"path", "/job"}, {"body_base64", Base64Encode(job)}, {"headers", {{"Content-Length", "100000"}}}},
       "transfer closed with"},
      {"shorter than sent",
       {{"path", "/job"}, {"body_base64", Base64Encode(job)}, {"headers", {{"Content-Length", "20"}}}},
       "The job container is damaged: the job needs 35 bytes, the body has 20."},
      {"cut off, connection closed",
       {{"path", "/job"}, {"body_base64", Base64Encode(job)}, {"cut_after", 16}},
       "transfer closed with"},
  };
  CaptureFolder capture(Env(), "raw-capture");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    JobServer server(nlohmann::json::array({c.answer}));
    const BoundedResult r = CheckedJob(server.Url("/job"));
    EXPECT_EQ(r.process.exit_code, 1);
    EXPECT_THAT(r.process.err, HasSubstr(c.message)) << r.process.err.substr(0, 3000);
  }
  EXPECT_TRUE(capture.NewOnceDrained().empty());
}

TEST_F(Hostile, ASlowButMovingAnswerIsWaitedFor) {
  // The settings list the port path that the job names, and the file must be in place before the
  // program starts.
  WriteFile(run_.settings_file(), "<?xml version=\"1.0\"?>\n<CONFIG PortPaths=\"/dev/null\"/>\n");
  // The content alone has 16 bytes, so pieces of two bytes spread the answer over many small
  // reads, none of which may be taken for the end.
  const std::string job = SingleJob("PCC=3|0123456789", PrinterRecord(kPort, "/dev/null"));
  JobServer server(nlohmann::json::array(
      {{{"path", "/job"}, {"body_base64", Base64Encode(job)}, {"chunk_size", 2}, {"drip", 0.05}}}));
  const BoundedResult r = CheckedJob(server.Url("/job"));
  EXPECT_EQ(r.process.exit_code, 0);
  EXPECT_EQ(r.process.err, "");
}

}  // namespace
}  // namespace korvalen::test
