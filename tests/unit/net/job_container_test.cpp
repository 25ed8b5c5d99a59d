#include "net/job_container.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace korvalen::net {
namespace {

using Bytes = std::vector<unsigned char>;

void PutInt32(Bytes& out, std::int64_t value) {
  const auto bits = static_cast<std::uint32_t>(static_cast<std::int32_t>(value));
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<unsigned char>(bits >> shift));
}

void PutText(Bytes& out, std::string_view text) {
  out.insert(out.end(), text.begin(), text.end());
}

Bytes Single(std::int64_t content_length, std::int64_t total_length, std::string_view rest) {
  Bytes out;
  PutText(out, "cpj\x02");
  PutInt32(out, content_length);
  PutInt32(out, total_length);
  PutText(out, rest);
  return out;
}

// A group whose index and length fields are given as they are, so that broken ones can be made too.
Bytes Group(std::int64_t count, const std::vector<std::int64_t>& ends, std::string_view data) {
  Bytes out;
  PutText(out, "cpjg\x02");
  PutInt32(out, count);
  for (std::int64_t end : ends) PutInt32(out, end);
  PutText(out, data);
  return out;
}

std::string Int32Text(std::int64_t value) {
  Bytes out;
  PutInt32(out, value);
  return std::string(out.begin(), out.end());
}

// A well-formed group of jobs given as (content, record) pairs.
Bytes WellFormedGroup(const std::vector<std::pair<std::string, std::string>>& jobs,
                      std::string_view after = {}) {
  std::vector<std::int64_t> ends;
  std::string data;
  for (const auto& [content, record] : jobs) {
    data += Int32Text(static_cast<std::int64_t>(content.size())) + content + record;
    ends.push_back(static_cast<std::int64_t>(data.size()));
  }
  return Group(static_cast<std::int64_t>(jobs.size()), ends, data + std::string(after));
}

TEST(JobContainer, SignaturesAndMinimumSizeDecideWhatLooksLikeAContainer) {
  const struct {
    std::string body;
    bool accepted;
  } cases[] = {
      {std::string("cpj\x02", 4) + std::string(8, '\0'), true},   // exactly 12 bytes
      {std::string("cpj\x02", 4) + std::string(7, '\0'), false},  // 11 bytes
      {std::string("cpjg\x02", 5) + std::string(7, '\0'), true},
      {std::string("cpjg\x02", 5) + std::string(6, '\0'), false},
      {std::string("cpj\x01", 4) + std::string(8, '\0'), false},  // another version
      {std::string("cpjg\x03", 5) + std::string(8, '\0'), false},
      {std::string("CPJ\x02", 4) + std::string(8, '\0'), false},      // the signature is exact
      {std::string("PK\x03\x04", 4) + std::string(40, '\0'), false},  // a bare ZIP archive
      {"", false},
  };
  for (const auto& c : cases) {
    const Bytes body(c.body.begin(), c.body.end());
    EXPECT_EQ(LooksLikeJobContainer(body), c.accepted) << c.body.size() << " bytes";
  }
}

TEST(JobContainer, SingleJobsGiveTheirContentAndRecordAndIgnoreTheRest) {
  const struct {
    Bytes body;
    JobSlice expected;
  } cases[] = {
      {Single(5, 8, "hellorec"), {12, 5, 3}},
      {Single(0, 3, "rec"), {12, 0, 3}},  // empty content, whole record
      {Single(5, 5, "hello"), {12, 5, 0}},
      {Single(0, 0, ""), {12, 0, 0}},                   // the 12-byte minimum
      {Single(2, 3, "abcTRAILING BYTES"), {12, 2, 1}},  // bytes after the job
  };
  for (const auto& c : cases) {
    const std::vector<JobSlice> jobs = ParseJobContainer(c.body);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0], c.expected);
  }
}

TEST(JobContainer, GroupsGiveEveryJobInOrder) {
  // D = 9 + 4 * 3 = 21; the three starts are D + 4, D + O1 + 4, D + O2 + 4.
  const Bytes three = WellFormedGroup({{"one", "R1"}, {"", "R22"}, {"three!", ""}}, "ignored tail");
  EXPECT_EQ(ParseJobContainer(three), (std::vector<JobSlice>{{25, 3, 2}, {34, 0, 3}, {41, 6, 0}}));

  const Bytes one = WellFormedGroup({{"x", "r"}});
  EXPECT_EQ(ParseJobContainer(one), (std::vector<JobSlice>{{17, 1, 1}}));
}

TEST(JobContainer, AGroupCountBelowOneHoldsNoJobs) {
  for (std::int64_t count : {0LL, -1LL, static_cast<long long>(INT32_MIN)}) {
    EXPECT_TRUE(ParseJobContainer(Group(count, {}, "some bytes")).empty()) << count;
  }
}

TEST(JobContainer, NumbersThatLeaveTheBodyRefuseTheWholeContainer) {
  const std::string job = Int32Text(2) + "ab" + "r";  // 7 bytes: content 2, record 1
  const struct {
    std::string name;
    Bytes body;
  } cases[] = {
      {"single: content length negative", Single(-1, 3, "abc")},
      {"single: total below content", Single(3, 2, "abc")},
      {"single: total negative", Single(0, -5, "abc")},
      {"single: job past the end", Single(2, 4, "abc")},
      {"single: largest lengths", Single(INT32_MAX, INT32_MAX, "abc")},
      {"single: content past the end with the minimum size", Single(1, 1, "")},
      {"group: count far beyond the body", Group(INT32_MAX, {7}, job)},
      {"group: index one entry too long", Group(2, {7}, "")},
      {"group: end past the body", Group(1, {8}, job)},
      {"group: end largest value", Group(1, {INT32_MAX}, job)},
      {"group: end negative", Group(1, {-7}, job)},
      {"group: end too short for the length field", Group(1, {3}, job)},
      {"group: second job ends before the first", Group(2, {7, 5}, job + job)},
      {"group: second job ends where the first does", Group(2, {7, 7}, job + job)},
      {"group: content length negative", Group(1, {7}, Int32Text(-1) + "abr")},
      {"group: content runs into the next job", Group(2, {7, 14}, Int32Text(4) + "abr" + job)},
      {"group: content length largest value", Group(1, {7}, Int32Text(INT32_MAX) + "abr")},
      {"group: second job past the end", Group(2, {7, 15}, job + job)},
      {"group: a good job before a broken one", Group(2, {7, 14}, job + Int32Text(-3) + "abr")},
  };
  for (const auto& c : cases) {
    EXPECT_THROW(ParseJobContainer(c.body), InvalidContainer) << c.name;
  }
}

TEST(JobContainer, TheRefusalSaysWhichNumberIsWrong) {
  try {
    ParseJobContainer(Group(2, {7, 99}, Int32Text(2) + "abr" + std::string(7, 'x')));
    FAIL() << "no refusal";
  } catch (const InvalidContainer& error) {
    EXPECT_EQ(std::string(error.what()),
              "The job container is damaged: job 2 ends at byte 116, the body has 31.");
  }
}

TEST(JobContainer, ABodyWithoutSignatureIsRefused) {
  const std::string zip = std::string("PK\x03\x04", 4) + std::string(20, '\0');
  EXPECT_THROW(ParseJobContainer(Bytes(zip.begin(), zip.end())), InvalidContainer);
}

}  // namespace
}  // namespace korvalen::net
