// The download against a real local job server: what reaches the client print job, and what the user sees
// when the answer is not a job.
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "download_fixture.h"
#include "net/job_download.h"
#include "platform/user_interface.h"
#include "settings/settings_file.h"
#include "support/tcp_listener.h"

namespace korvalen::test {
namespace {

using testing::StartsWith;

// Slices are {start, content length, record length}, counted from the first byte of the body, with
// the record directly after the content. In the group, job 1 ends at 25 + 5 + 2 = 32 and job 2
// starts at 36, because four bytes come before each content.
TEST_F(Download, EveryJobOfTheContainerIsHandedOverInOrder) {
  const struct {
    std::string name;
    std::string body;
    std::vector<HandedJob> expected;
  } cases[] = {
      {"single",
       SingleJob("%PDF-1.4 job", "P;printer", "bytes after the job"),
       {{{12, 12, 9}, "%PDF-1.4 job", "P;printer"}}},
      {"single, empty content", SingleJob("", "record"), {{{12, 0, 6}, "", "record"}}},
      {"single, exactly 12 bytes", SingleJob("", ""), {{{12, 0, 0}, "", ""}}},
      // D = 9 + 4 * 3 = 21: the jobs start at D + 4, D + O1 + 4, D + O2 + 4.
      {"group of three",
       JobGroup({{"first", "R1"}, {"", "R2"}, {"third job", "record 3"}}, "bytes after the last job"),
       {{{25, 5, 2}, "first", "R1"}, {{36, 0, 2}, "", "R2"}, {{42, 9, 8}, "third job", "record 3"}}},
      // Nine bytes would fall below the 12-byte minimum of every answer.
      {"group without jobs", JobGroup({}, "pad"), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The recorder belongs to the fixture and outlives a case, so the jobs of the previous case
    // must go before the sizes are compared.
    jobs_.handed.clear();
    JobServer server(nlohmann::json::array({Answer(c.body)}));
    const std::string url = server.Url("/job?id=1");

    // A download that succeeds shows the user nothing, so whatever Run returns is a failure,
    // reported with its own text.
    for (const RecordingUi::Shown& shown : Run(url)) ADD_FAILURE() << shown.title << ": " << shown.text;
    // Must stop the test on a mismatch, since the loop below indexes both vectors with the same i.
    ASSERT_EQ(jobs_.handed.size(), c.expected.size());
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(jobs_.handed[i].slice, c.expected[i].slice) << "job " << i + 1;
      EXPECT_EQ(jobs_.handed[i].content, c.expected[i].content);
      EXPECT_EQ(jobs_.handed[i].record, c.expected[i].record);
    }
    // Nothing asked for encryption: no key was made and nothing was appended to the URL.
    const std::vector<ServerRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/job?id=1");
    EXPECT_FALSE(state_.EncryptJob);
    EXPECT_FALSE(state_.EncryptPasswords);
    EXPECT_FALSE(state_.ClientKey.has_value());
  }
}

TEST_F(Download, AnswersThatAreNotAJobShowTheReportAndPrintNothing) {
  const std::string valid = SingleJob("content", "record");
  // Two jobs whose end offsets count from D = 9 + 4 * 2 = 17. Job 1 holds a length of 3, "abc" and
  // a four-byte record, so it ends at 17 + 11 = 28. Job 2 claims to end at 17 + 400 = 417, but its
  // length field is the last thing in the body, which ends at 32.
  const std::string broken =
      std::string("cpjg\x02", 5) + Int32(2) + Int32(11) + Int32(400) + Int32(3) + "abc" + "rrrr" + Int32(0);
  const struct {
    std::string name;
    int status;
    std::string body;
    std::string reason;  // what the report adds after the content
  } cases[] = {
      {"not found", 404, "no such job", ""},
      {"an error status with a valid container", 500, valid, ""},
      {"11 bytes", 200, valid.substr(0, 11), ""},
      {"a bare ZIP archive", 200, std::string("PK\x03\x04", 4) + std::string(30, 'z'), ""},
      // The first job is sound, the second reaches past the end: neither prints.
      {"a damaged group", 200, broken,
       "\r\n\r\nThe job container is damaged: job 2 ends at byte 417, the body has 32."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    jobs_.handed.clear();
    // A recorder of its own for each case keeps the count at one and the report at index 0. Run
    // reads the fixture's recorder, so the command is called directly here, with the same short
    // time-out.
    RecordingUi ui;
    nlohmann::json answer = Answer(c.body, c.status);
    answer["cookies"] = {"session=abc; Path=/", "theme=dark"};
    answer["headers"] = {{"X-Test", "one"}};
    JobServer server(nlohmann::json::array({answer}));
    const std::string url = server.Url("/job?id=2");

    commands::ProcessPrintJob(ui.ui(), url, state_, jobs_.Printer(), ShortTimeout());
    EXPECT_TRUE(jobs_.handed.empty());
    ASSERT_EQ(ui.shown().size(), 1u);
    EXPECT_EQ(ui.shown()[0].title, platform::kErrorReportTitle);
    const std::string& report = ui.shown()[0].text;
    // The cookies are expected with their attributes and in the order the server sent them. The
    // header block that follows is left open: only the two lines looked for below must be in it.
    EXPECT_THAT(report, StartsWith("Korvalen Error: The URL " + url +
                                   " is not valid (Status Code: " + std::to_string(c.status) +
                                   "). The print job process was cancelled.\r\n\r\n"
                                   "Response Cookies: \r\nsession=abc; Path=/\r\ntheme=dark\r\n\r\n\r\n"
                                   "Headers received from that URL:\r\n\r\n"));
    EXPECT_THAT(report, testing::HasSubstr("\r\nX-Test: one\r\n"));
    EXPECT_THAT(report, testing::HasSubstr("\r\nSet-Cookie: theme=dark\r\n"));
    const std::size_t content = report.find("\r\n\r\n\r\nContent received from that URL:\r\n\r\n");
    ASSERT_NE(content, std::string::npos);
    // Compares the end of the report with the reason. For an empty reason the tail is empty as
    // well, so only the damaged group is held to a text here.
    EXPECT_EQ(report.substr(report.size() - c.reason.size()), c.reason);
  }
}

// The log must hold one line for each attempt: the first without a protocol name, then six that go
// down from TLS 1.3 to SSL2. The error texts are not compared, as they come from below the
// program.
TEST_F(Download, AnUnreachableServerShowsEveryAttempt) {
  const std::string url = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/job?id=3";
  const std::vector<RecordingUi::Shown> shown = Run(url);

  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, platform::kErrorReportTitle);
  const std::string prefix =
      "Korvalen Error: Unable to connect to the URL " + url + " (Status Code: -1).\r\n\r\nStack Trace: ";
  ASSERT_THAT(shown[0].text, StartsWith(prefix));
  const std::string log = shown[0].text.substr(prefix.size());
  const std::string labels[] = {
      " - Error: ",           " (TLS 1.3) - Error: ", " (TLS 1.2) - Error: ", " (TLS 1.1) - Error: ",
      " (TLS 1.0) - Error: ", " (SSL3) - Error: ",    " (SSL2) - Error: "};
  std::size_t at = 0;
  for (const std::string& label : labels) {
    // 13 is the length of "HTTP Code: -1". The comparison is anchored at `at`, so a line that is
    // missing, out of order or preceded by other text fails.
    ASSERT_EQ(log.compare(at, 13 + label.size(), "HTTP Code: -1" + label), 0) << log;
    at = log.find("\r\n", at);
    ASSERT_NE(at, std::string::npos);
    at += 2;
  }
  // After the seventh line nothing may be left, which rules out an eighth attempt or text after
  // the last one.
  EXPECT_EQ(at, log.size());
  EXPECT_TRUE(jobs_.handed.empty());
}

TEST_F(Download, ANonNumericProxyPortEndsTheDownloadBeforeAnyRequest) {
  JobServer server(nlohmann::json::array({Answer(SingleJob("content", "record"))}));
  settings::ConfigValue("ProxyHost", "127.0.0.1");
  // "80a" starts with digits on purpose: a conversion that stops at the first other character
  // would take it for port 80 and go on to connect.
  settings::ConfigValue("ProxyPort", "80a");
  const std::string url = server.Url("/job?id=4");

  const std::vector<RecordingUi::Shown> shown = Run(url);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, platform::kErrorBoxTitle);
  EXPECT_THAT(shown[0].text, StartsWith("The URL '" + url +
                                        "' is not valid. The print job process was cancelled.\r\n"
                                        "Error Description: '80a' is not a valid"));
  // The job server is up and would answer with a sound job, so an empty request list shows that
  // the setting was checked before any connection.
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_TRUE(jobs_.handed.empty());
}

// The first answer breaks off and the second is whole. If bytes of the first stayed in the buffer,
// the container would no longer begin at byte 0 and the slice could not be {12, 21, 6}.
TEST_F(Download, AnAttemptCutShortLeavesNothingInFrontOfTheJob) {
  const std::string body = SingleJob("the whole job content", "record");
  nlohmann::json cut = Answer(body);
  cut["times"] = 1;
  cut["cut_after"] = 20;
  cut["cut_action"] = "close";
  JobServer server(nlohmann::json::array({cut, Answer(body)}));

  for (const RecordingUi::Shown& shown : Run(server.Url("/job"))) ADD_FAILURE() << shown.text;
  // Two requests show that the cut really happened and that the download tried again by itself.
  EXPECT_EQ(server.Requests().size(), 2u);
  ASSERT_EQ(jobs_.handed.size(), 1u);
  EXPECT_EQ(jobs_.handed[0].slice, (net::JobSlice{12, 21, 6}));
  EXPECT_EQ(jobs_.handed[0].content, "the whole job content");
}

// The second of three jobs raises. Two records are expected, because the recorder stores a job
// before it throws; a third would mean that the loop went on after the failure. The user sees the
// exception's text in a plain error box, not in the report with status and headers.
TEST_F(Download, AJobThatRaisesEndsTheDownloadWithAMessage) {
  JobServer server(nlohmann::json::array({Answer(JobGroup({{"one", "r"}, {"two", "r"}, {"three", "r"}}))}));
  jobs_.FailOnCall(2);

  const std::vector<RecordingUi::Shown> shown = Run(server.Url("/job"));
  EXPECT_EQ(jobs_.handed.size(), 2u);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, platform::kErrorBoxTitle);
  EXPECT_EQ(shown[0].text,
            "The print job process was cancelled.\r\nError Description: the printer went away");
}

}  // namespace
}  // namespace korvalen::test
