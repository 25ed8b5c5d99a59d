#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/job_server.h"

namespace korvalen::test {

using Json = nlohmann::ordered_json;

// The printer names a GET of the list report carries after "&printers=".
std::vector<std::string> SentNames(const ServerRequest& request, const std::string& query_before);

// The JSON a POST of the details report carries in its one form field.
Json SentDescription(const ServerRequest& request);

}  // namespace korvalen::test
