/*
 * Takes the two printer reports apart as the job server logged them, one from the query of a GET
 * and one from the form body of a POST. Both check the fixed text in front, undo the Base64 and
 * record a mismatch as a non-fatal test failure.
 */
#include "report_requests.h"

#include <gtest/gtest.h>

#include <optional>

#include "common/base64.h"
#include "common/url_escape.h"

namespace korvalen::test {

std::vector<std::string> SentNames(const ServerRequest& request, const std::string& query_before) {
  const std::string prefix = query_before + "&printers=";
  EXPECT_EQ(request.query.rfind(prefix, 0), 0u) << request.query;
  const std::string encoded = request.query.substr(prefix.size());
  const std::optional<std::string> text = Base64Decode(encoded);
  EXPECT_TRUE(text) << encoded;
  std::vector<std::string> names;
  // Empty text stands for no printers; the loop below would turn it into one empty name.
  if (!text || text->empty()) return names;
  for (size_t start = 0;;) {
    const size_t bar = text->find('|', start);
    // For the last name bar is npos, so the length runs past the end and substr stops at the end
    // of the text.
    names.push_back(text->substr(start, bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return names;
}

Json SentDescription(const ServerRequest& request) {
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.Header("Content-Type"), "application/x-www-form-urlencoded");
  const std::string field = "printersInfoContent=";
  EXPECT_EQ(request.body.rfind(field, 0), 0u) << request.body;
  // The percent escapes come off first, since '+', '/' and '=' of Base64 are escaped in a form
  // body.
  const std::optional<std::string> text = Base64Decode(PercentDecode(request.body.substr(field.size())));
  EXPECT_TRUE(text) << request.body;
  return Json::parse(text.value_or("null"));
}

}  // namespace korvalen::test
