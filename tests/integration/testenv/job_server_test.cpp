// The job server does what its script says, logs each request before answering, and keeps serving
// after clients that went away.
#include "support/job_server.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

namespace korvalen::test {
namespace {

using nlohmann::json;

// Runs curl with the given arguments after the common ones. "--noproxy *" keeps a proxy setting
// from diverting the requests, and -sS drops the progress meter but leaves error texts in err.
ProcessResult Curl(std::vector<std::string> args) {
  args.insert(args.begin(), {"curl", "-sS", "--noproxy", "*"});
  ProcessOptions options;
  options.env = BaseEnvironment();
  return RunProcess(args, options);
}

TEST(testenv, JobServerAnswersByPathMethodAndTimesOnOneConnection) {
  // The first entry answers once, so n=1 gets "first" and n=2 falls through to the second entry.
  // That one takes GET only, so the POST n=3 matches nothing and gets the 404, as does /other.
  JobServer server(json::array({
      {{"path", "/job"}, {"times", 1}, {"body", "first"}},
      {{"path", "/job"},
       {"method", "GET"},
       {"status", 201},
       {"cookies", {"s=1; Path=/", "t=2"}},
       {"body", "later"}},
  }));

  // One curl run: the four requests share one connection when keep-alive works (num_connects 0).
  const std::string report = " %{http_code} %{num_connects}\n";
  // --next starts a fresh set of options, which is why -sS and -w are repeated, and it keeps -X
  // POST to the one URL after it.
  ProcessResult result = Curl({"-w", report, server.Url("/job?n=1"), server.Url("/job?n=2"),         //
                               "--next", "-sS", "-w", report, "-X", "POST", server.Url("/job?n=3"),  //
                               "--next", "-sS", "-w", report, server.Url("/other")});

  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out,
            "first 200 1\n"
            "later 201 0\n"
            "no scripted response for POST /job?n=3\n 404 0\n"
            "no scripted response for GET /other\n 404 0\n");
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 4u);
  // response is the index of the script entry that answered, and nullopt when none matched.
  EXPECT_EQ(requests[0].response, 0);
  EXPECT_EQ(requests[1].response, 1);
  EXPECT_EQ(requests[2].response, std::nullopt);
  EXPECT_EQ(requests[1].query, "n=2");

  // The one-time entry is used up by now, so the entry with the cookies answers. The headers go to
  // standard output and the body is dropped. Each cookie must come as its own Set-Cookie line, in
  // script order.
  ProcessResult headers = Curl({"-D", "-", "-o", "/dev/null", server.Url("/job")});
  EXPECT_NE(headers.out.find("Set-Cookie: s=1; Path=/\r\nSet-Cookie: t=2\r\n"), std::string::npos)
      << headers.out;
}

TEST(testenv, JobServerStreamsLargeFileBodiesChunkedOrWithLength) {
  // 3 * 1024 * 1024 + 17 = 3145745 bytes, the Content-Length expected below. The odd size means
  // the last block read or sent in any even block size is a partial one.
  std::string bytes(3 * 1024 * 1024 + 17, '\0');
  // The fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 random(7);
  for (char& c : bytes) c = static_cast<char>(random());
  for (const std::string transfer : {"length", "chunked"}) {
    SCOPED_TRACE(transfer);
    TempDir temp;
    WriteFile(temp / "big.bin", bytes);
    JobServer server(json::array({{{"body_file", (temp / "big.bin").string()}, {"transfer", transfer}}}));

    ProcessResult result =
        Curl({"-D", (temp / "headers").string(), "-o", (temp / "body").string(), server.Url("/big")});

    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(ReadFile(temp / "body"), bytes);
    std::string expected_header =
        transfer == "chunked" ? "Transfer-Encoding: chunked" : "Content-Length: 3145745";
    EXPECT_NE(ReadFile(temp / "headers").find(expected_header), std::string::npos);
  }
}

// Every failure a client must survive, each logged before the server misbehaves.
TEST(testenv, JobServerFailsAnswersAsScriptedAfterLoggingTheRequest) {
  struct Case {
    json entry;
    int curl_exit;
  };
  const Case cases[] = {
      {{{"action", "close"}}, 52},                       // empty reply
      {{{"action", "reset"}}, 56},                       // connection reset
      {{{"body", "0123456789"}, {"cut_after", 4}}, 18},  // body shorter than announced
      {{{"action", "stall"}}, 28},                       // no answer: the client's time-out ends it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry.dump());
    // The path is added to a copy, so the trace above shows just the failure that is scripted.
    json bad = c.entry;
    bad["path"] = "/bad";
    JobServer server(json::array({bad, {{"path", "/good"}, {"body", "still serving"}}}));

    // The one-second limit is what ends the "stall" case, with curl's exit code 28; the other
    // cases fail by themselves before it.
    ProcessResult failed = Curl({"--max-time", "1", "--data-binary", "payload", server.Url("/bad")});
    // A second curl process has to open a new connection, so this shows that the server outlived
    // the failed one.
    ProcessResult next = Curl({server.Url("/good")});

    EXPECT_EQ(failed.exit_code, c.curl_exit) << failed.err;
    EXPECT_EQ(next.out, "still serving") << next.err;
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // The whole request body is in the log even though the client never got a proper answer to it.
    EXPECT_EQ(requests[0].body, "payload");
  }
}

}  // namespace
}  // namespace korvalen::test
