/*
 * Asks the shared cupsd and the IPP Everywhere printer for their jobs over IPP, to wait until none
 * is open or to count those that ended. Cupsd and EverywherePrinter each open a connection and
 * pair it with the URI to ask about; Jobs sends Get-Jobs over it and turns the flat attribute list
 * of the response into Job records. WaitForQueuesToDrain repeats this on the same two connections
 * until both have no open job. A failed connection or request throws instead of passing for an
 * empty queue, which would end the wait too early.
 */
#include "support/cups_jobs.h"

#include <cups/cups.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/test_env.h"
#include "support/wait_until.h"

namespace korvalen::test {
namespace {

// Lets a unique_ptr close the connection on every way out, exceptions included.
struct CloseHttp {
  void operator()(http_t* http) const { httpClose(http); }
};
using Http = std::unique_ptr<http_t, CloseHttp>;

struct DeleteIpp {
  void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using Ipp = std::unique_ptr<ipp_t, DeleteIpp>;

// An IPP server: its connection, and the printer URI and resource that Get-Jobs is asked on.
struct IppServer {
  std::string name;  // for messages
  Http http;
  std::string printer_uri;
  std::string resource;
};

Http Connect(const std::string& host, int port) {
  // Tries for at most 10 seconds (10000 ms), over IPv4 or IPv6, without encryption.
  Http http(httpConnect2(host.c_str(), port, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER, 1, 10000, nullptr));
  if (!http)
    throw std::runtime_error("cannot connect to " + host + ":" + std::to_string(port) + ": " +
                             cupsLastErrorString());
  return http;
}

// The shared cupsd at CUPS_SERVER ("127.0.0.1:<port>"), asked about one queue or, with none, all of them.
IppServer Cupsd(const TestEnv& env, std::string_view queue = {}) {
  const std::string server = env.CupsServer();
  const size_t colon = server.rfind(':');
  if (colon == std::string::npos) throw std::runtime_error("CUPS server without a port: " + server);
  const std::string uri =
      queue.empty() ? std::string("ipp://localhost/") : "ipp://localhost/printers/" + std::string(queue);
  return {"cupsd", Connect(server.substr(0, colon), std::stoi(server.substr(colon + 1))), uri, "/"};
}

IppServer EverywherePrinter(const TestEnv& env) {
  const std::string uri = env.EverywherePrinterUri();
  char scheme[32], user[256], host[256], resource[1024];
  int port = 0;
  // Results below HTTP_URI_STATUS_OK are errors, a part too long for its buffer among them;
  // warnings lie above it and pass.
  if (httpSeparateURI(HTTP_URI_CODING_ALL, uri.c_str(), scheme, sizeof scheme, user, sizeof user, host,
                      sizeof host, &port, resource, sizeof resource) < HTTP_URI_STATUS_OK)
    throw std::runtime_error("not a printer URI: " + uri);
  return {"the IPP Everywhere printer", Connect(host, port), uri, resource};
}

struct Job {
  int id = 0;
  std::string state;
  std::string printer;
};

// Get-Jobs for `which` ("not-completed", "completed").
std::vector<Job> Jobs(IppServer& server, const char* which) {
  ipp_t* request = ippNewRequest(IPP_OP_GET_JOBS);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, server.printer_uri.c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, which);
  static const char* const kWanted[] = {"job-id", "job-state", "job-printer-uri"};
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr, kWanted);
  // cupsDoRequest frees the request itself, so only the response needs an owner.
  const Ipp response(cupsDoRequest(server.http.get(), request, server.resource.c_str()));
  if (!response || ippGetStatusCode(response.get()) > IPP_STATUS_OK_CONFLICTING)
    throw std::runtime_error("Get-Jobs on " + server.name + " (" + server.printer_uri +
                             ") failed: " + cupsLastErrorString());
  std::vector<Job> jobs;
  Job current;
  // Stores the job gathered so far, if it has an id, and starts an empty one. Because of the id
  // check, repeated calls and the attribute groups ahead of the first job add nothing.
  auto flush = [&] {
    if (current.id > 0) jobs.push_back(current);
    current = Job{};
  };
  for (ipp_attribute_t* attribute = ippFirstAttribute(response.get()); attribute != nullptr;
       attribute = ippNextAttribute(response.get())) {
    const char* name = ippGetName(attribute);
    // The jobs follow one another in a single list with a nameless separator between them: for
    // jobs 12 and 13, the separator stores 12 here and the flush after the loop stores 13.
    if (ippGetGroupTag(attribute) != IPP_TAG_JOB || name == nullptr) {
      flush();
      continue;
    }
    const std::string_view key = name;
    if (key == "job-id") current.id = ippGetInteger(attribute, 0);
    if (key == "job-state") current.state = ippEnumString("job-state", ippGetInteger(attribute, 0));
    if (key == "job-printer-uri") current.printer = ippGetString(attribute, 0, nullptr);
  }
  // No separator need follow the last job, which would be lost without this call.
  flush();
  return jobs;
}

// "cupsd job 12 (processing) on ipp://localhost/printers/office-600", one line per job still open.
std::string OpenJobs(IppServer& server) {
  std::string lines;
  for (const Job& job : Jobs(server, "not-completed"))
    lines += "\n  " + server.name + " job " + std::to_string(job.id) + " (" + job.state + ")" +
             (job.printer.empty() ? "" : " on " + job.printer);
  return lines;
}

}  // namespace

void WaitForQueuesToDrain(const TestEnv& env, std::chrono::milliseconds timeout) {
  IppServer cupsd = Cupsd(env);
  IppServer printer = EverywherePrinter(env);
  // Lives outside the condition so that the timeout message can list what the last poll found.
  std::string open;
  WaitUntil(
      [&] {
        // cupsd first: once it holds no job, no new one can reach the printer behind it.
        open = OpenJobs(cupsd);
        if (open.empty()) open = OpenJobs(printer);
        return open.empty();
      },
      timeout, "the print queues to drain", [&] { return "still open:" + open; });
}

int CompletedJobCount(const TestEnv& env, std::string_view queue) {
  IppServer cupsd = Cupsd(env, queue);
  return static_cast<int>(Jobs(cupsd, "completed").size());
}

}  // namespace korvalen::test
