// The shared environment's parts are real: a cupsd with its queues and devices, and an HTTPS server
// that trusts only what the test PKI says it should.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support/cups_capture.h"
#include "support/cups_jobs.h"
#include "support/job_server.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/test_env.h"

namespace korvalen::test {
namespace {

// 8 rounds of 256 values and a 13-byte tail make 2061 bytes, with NUL, line ends and control bytes
// among them. A filter or a text conversion on the way to the device would show up as a
// difference.
std::string AllByteValues() {
  std::string bytes;
  for (int round = 0; round < 8; ++round)
    for (int value = 0; value < 256; ++value) bytes.push_back(static_cast<char>(value));
  return bytes + "\x1b@label end\r\n";
}

// Sends a job with lp. The input goes to its standard input, which lp prints when the arguments
// name no file. A refused job is recorded as a failure here but doesn't stop the calling test.
ProcessResult Lp(TempDir& temp, std::vector<std::string> args, const std::string& input = {}) {
  args.insert(args.begin(), "lp");
  ProcessOptions options;
  options.env = ProgramEnvironment(temp);
  options.input = input;
  ProcessResult result = RunProcess(args, options);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  return result;
}

std::filesystem::path Fixture(const std::string& name) {
  return TestsDir() / "fixtures" / name;
}

TEST(testenv, CupsListsEveryQueueEnabledWithOffice600AsDefault) {
  TestEnv env = TestEnv::Load();
  TempDir temp;
  std::vector<std::string> names = env.QueueNames();
  // Compared as sets, because the order in which the queues are listed doesn't matter.
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
            (std::set<std::string>{"raw-capture", "office-600", "label-socket", "everywhere"}));

  ProcessOptions options;
  options.env = ProgramEnvironment(temp);
  options.env["LC_ALL"] = "C";  // the texts below are lpstat's untranslated ones
  ProcessResult listing = RunProcess({"lpstat", "-p", "-d"}, options);
  ASSERT_EQ(listing.exit_code, 0) << listing.err;
  for (const std::string& name : names) {
    // "is idle." or "now printing <job>." depending on what an earlier test left running.
    size_t line = listing.out.find("printer " + name + " ");
    // The space after the name in the search text keeps a queue from matching another whose name
    // merely begins with it.
    ASSERT_NE(line, std::string::npos) << name << " in:\n" << listing.out;
    // Cut down to this queue's own line, so that "enabled since" on a later line can't make a
    // disabled queue pass.
    std::string text = listing.out.substr(line, listing.out.find('\n', line) - line);
    EXPECT_NE(text.find(".  enabled since"), std::string::npos) << text;
  }
  EXPECT_NE(listing.out.find("system default destination: office-600"), std::string::npos) << listing.out;
  EXPECT_EQ(env.DefaultQueue(), "office-600");
}

// Covers the path without filters: the bytes must arrive unchanged, and the title and copies must
// reach the capture's job details.
TEST(testenv, RawQueueKeepsEveryByteAndTheJobDetails) {
  TestEnv env = TestEnv::Load();
  TempDir temp;
  // The folder is opened before the job is sent, so that the job counts as new for WaitForNew. The
  // other tests keep the same order.
  CaptureFolder capture(env, "raw-capture");
  const std::string bytes = AllByteValues();
  WriteFile(temp / "label.bin", bytes);

  // "-o raw" tells cupsd to pass the file on without filtering it, whatever its content looks
  // like.
  Lp(temp, {"-d", "raw-capture", "-o", "raw", "-t", "smoke raw", (temp / "label.bin").string()});

  auto jobs = capture.WaitForNew(1);
  EXPECT_EQ(jobs[0].data, bytes);
  EXPECT_EQ(jobs[0].info["printer"], "raw-capture");
  EXPECT_EQ(jobs[0].info["title"], "smoke raw");
  EXPECT_EQ(jobs[0].info["copies"], 1);
}

TEST(testenv, DefaultQueueReceivesPdfAndTheChosenPaperTrayAndDuplex) {
  TestEnv env = TestEnv::Load();
  TempDir temp;
  CaptureFolder capture(env, "office-600");

  // No -d: the job must go to the server's default queue.
  Lp(temp, {"-o", "PageSize=Letter", "-o", "InputSlot=Manual", "-o", "Duplex=DuplexNoTumble",
            Fixture("two-pages-a4.pdf").string()});

  auto jobs = capture.WaitForNew(1);
  // Just the start and the end are compared, since the filters rewrite the PDF and its bytes
  // differ from the fixture's.
  EXPECT_EQ(jobs[0].data.substr(0, 5), "%PDF-");
  EXPECT_TRUE(jobs[0].data.ends_with("%%EOF\n")) << "the filters' PDF must arrive whole";
  EXPECT_EQ(jobs[0].info["printer"], "office-600");
  for (const char* option : {"PageSize=Letter", "InputSlot=Manual", "Duplex=DuplexNoTumble"})
    EXPECT_TRUE(jobs[0].HasOption(option)) << option << " not in: " << jobs[0].options;
}

TEST(testenv, SocketQueueDeliversToTheTcpListener) {
  TestEnv env = TestEnv::Load();
  TempDir temp;
  CaptureFolder capture(env, "label-socket");
  // Checks first that the queue points at the port the test listener uses; otherwise the wait
  // below would fail without showing the cause.
  EXPECT_EQ(env.Queue("label-socket").device_uri,
            "socket://127.0.0.1:" + std::to_string(env.SocketListenerPort()));
  const std::string bytes = AllByteValues();

  // No file is named, so lp takes the bytes from its standard input, NUL bytes included.
  Lp(temp, {"-d", "label-socket", "-o", "raw"}, bytes);

  EXPECT_EQ(capture.WaitForNew(1)[0].data, bytes);
}

// Both duplex bindings are sent, so a printer side that reports one fixed value fails in one of
// the two rounds.
TEST(testenv, EverywhereQueueHandsTheSidesToTheIppPrinter) {
  TestEnv env = TestEnv::Load();
  for (const std::string sides : {"two-sided-long-edge", "two-sided-short-edge"}) {
    SCOPED_TRACE(sides);
    TempDir temp;
    // A new capture folder for each round, so that the second round doesn't take the first round's
    // job for its own.
    CaptureFolder capture(env, "everywhere");

    Lp(temp, {"-d", "everywhere", "-o", "sides=" + sides, Fixture("two-pages-a4.pdf").string()});

    auto jobs = capture.WaitForNew(1);
    EXPECT_EQ(jobs[0].data.substr(0, 5), "%PDF-");
    // IPP_SIDES is what the printer at the far end was given, not what lp was asked for, so it
    // shows that the option survived the queue.
    EXPECT_EQ(jobs[0].info["ipp"]["IPP_SIDES"], sides) << jobs[0].info.dump(1);
  }
}

// What the tests' "nothing else arrived" checks rest on: once the queues have drained, every job sent before
// is in its queue's capture folder, and the queue's job list counts it as completed.
TEST(testenv, OnceTheQueuesHaveDrainedEveryJobSentBeforeHasArrived) {
  TestEnv env = TestEnv::Load();
  TempDir temp;
  for (const std::string& queue : env.QueueNames()) {
    SCOPED_TRACE(queue);
    CaptureFolder capture(env, queue);
    // Taken before the job is sent; jobs of earlier tests are already in this count, so only the
    // difference of one says anything.
    const int completed = CompletedJobCount(env, queue);
    std::vector<std::string> args = {"-d", queue, Fixture("two-pages-a4.pdf").string()};
    // The raw queue gets the PDF as it is, while the other queues run their filters. Inserting at
    // the front keeps the options ahead of the file name.
    if (env.Queue(queue).model == "raw") args.insert(args.begin(), {"-o", "raw"});

    Lp(temp, args);

    // This must come before the count below: the job is certain to be counted as completed only
    // once the queue has drained.
    EXPECT_EQ(capture.NewOnceDrained().size(), 1u);
    EXPECT_EQ(CompletedJobCount(env, queue), completed + 1);
  }
}

// Like a plain curl run, but the caller may pass its own environment, which is how a test hands
// over SSL_CERT_FILE.
ProcessResult Curl(const std::vector<std::string>& args,
                   std::map<std::string, std::string> env = BaseEnvironment()) {
  std::vector<std::string> argv = {"curl", "-sS", "--noproxy", "*"};
  argv.insert(argv.end(), args.begin(), args.end());
  ProcessOptions options;
  options.env = std::move(env);
  return RunProcess(argv, options);
}

TEST(testenv, JobServerAnswersOverHttpsWithTheTestCaAndLogsTheRequest) {
  TestEnv env = TestEnv::Load();
  // The entry names /job and the request goes to /job/next, so this also shows that an entry
  // answers for paths below its own.
  JobServer server(nlohmann::json::array({{{"path", "/job"}, {"method", "POST"}, {"body", "job data"}}}),
                   {.tls_cert = "localhost"});

  ProcessResult result = Curl({"--cacert", env.CaFile().string(), "-H", "X-Korvalen: 1", "--data-binary",
                               "a=b&c", server.Url("/job/next?id=7&x=%20")});

  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, "job data");
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(requests[0].tls);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].path, "/job/next");
  // The query is logged as it was sent, with %20 still escaped.
  EXPECT_EQ(requests[0].query, "id=7&x=%20");
  // Sent as X-Korvalen and looked up in lower case, since header names don't depend on case.
  EXPECT_EQ(requests[0].Header("x-korvalen"), "1");
  EXPECT_EQ(requests[0].body, "a=b&c");
  EXPECT_EQ(requests[0].response, 0);
}

// Each certificate of the test PKI is accepted or refused for exactly the reason it was made for.
TEST(testenv, TestPkiCertificatesPassOrFailVerificationAsNamed) {
  TestEnv env = TestEnv::Load();
  struct Case {
    std::string cert;
    bool through_bundle;  // trust via SSL_CERT_FILE (as the program gets it) instead of --cacert
    std::string refusal;  // empty: accepted
  };
  // "localhost" is tried by both ways of trust, which shows that each way works, so a refusal
  // further down comes from the certificate itself. "untrusted" goes through the bundle and must
  // still find no issuer there.
  const Case cases[] = {
      {"localhost", false, ""},
      {"localhost", true, ""},
      {"wrong-host", false, "no alternative certificate subject name matches"},
      {"expired", false, "certificate has expired"},
      {"untrusted", true, "unable to get local issuer certificate"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cert + (c.through_bundle ? " via SSL_CERT_FILE" : " via --cacert"));
    // The URL says localhost for every certificate, so "wrong-host" fails on its name and the
    // others are not refused for theirs.
    JobServer server(nlohmann::json::array({{{"body", "hello"}}}), {.tls_cert = c.cert, .host = "localhost"});
    auto curl_env = BaseEnvironment();
    std::vector<std::string> args = {server.Url("/ping")};
    // One way or the other, not both: curl uses SSL_CERT_FILE only when no --cacert is given.
    if (c.through_bundle)
      curl_env["SSL_CERT_FILE"] = env.CaBundle().string();
    else
      args.insert(args.begin(), {"--cacert", env.CaFile().string()});

    ProcessResult result = Curl(args, curl_env);

    if (c.refusal.empty()) {
      EXPECT_EQ(result.exit_code, 0) << result.err;
      EXPECT_EQ(result.out, "hello");
      EXPECT_EQ(server.Requests().size(), 1u);
    } else {
      EXPECT_NE(result.exit_code, 0);
      EXPECT_NE(result.err.find(c.refusal), std::string::npos) << result.err;
      // The client breaks off during the TLS handshake, before it sends any HTTP, so no request
      // may be logged.
      EXPECT_TRUE(server.Requests().empty());
    }
  }
}

}  // namespace
}  // namespace korvalen::test
