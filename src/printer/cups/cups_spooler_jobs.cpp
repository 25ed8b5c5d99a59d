/*
 * Cancels a job over a fresh connection, but only when it belongs to the current user, is
 * unfinished and still waits for its document. The result says whether the matter is settled, not
 * whether a job was cancelled: a job with nothing to cancel also gives true. False means that no
 * connection was made or the failure was on the server's side, so a later attempt may still
 * succeed.
 */
#include <cups/cups.h>

#include <cstring>

#include "printer/cups/cups_resources.h"
#include "printer/spooler_jobs.h"

namespace korvalen::printer {
namespace {

constexpr int kConnectTimeoutMs = 30000;

bool Unreachable() {
  // Server errors start at this code, 0x0500; a client error such as not-found, 0x0406, lies below
  // it and counts as an answer.
  return cupsLastError() >= IPP_STATUS_ERROR_INTERNAL;
}

// A job created whose document never came: cupsd keeps it, marked so, until its own time-out.
bool WaitsForDocument(ipp_t* job) {
  ipp_attribute_t* reasons = ippFindAttribute(job, "job-state-reasons", IPP_TAG_KEYWORD);
  for (int i = 0; i < ippGetCount(reasons); ++i)
    if (std::strcmp(ippGetString(reasons, i, nullptr), "job-incoming") == 0) return true;
  return false;
}

}  // namespace

bool CancelWaitingJob(const std::string& server, int port, int job_id, const std::string& printer_name) {
  HttpConnection http(httpConnect2(server.c_str(), port, nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                   kConnectTimeoutMs, nullptr));
  if (!http) return false;
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/jobs/%d", job_id);
  ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  static const char* const kWanted[] = {"job-state", "job-state-reasons", "job-originating-user-name"};
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr, kWanted);
  // cupsDoRequest frees the request itself, so only the response gets an owner.
  const IppMessage job(cupsDoRequest(http.get(), request, "/"));
  if (!job || cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) return !Unreachable();
  const char* owner =
      ippGetString(ippFindAttribute(job.get(), "job-originating-user-name", IPP_TAG_NAME), 0, nullptr);
  const int state = ippGetInteger(ippFindAttribute(job.get(), "job-state", IPP_TAG_ENUM), 0);
  // Cancelled, aborted and completed are the highest job states, so one comparison covers every
  // finished job.
  if (owner == nullptr || std::strcmp(owner, cupsUser()) != 0 || state >= IPP_JSTATE_CANCELED ||
      !WaitsForDocument(job.get()))
    return true;
  return cupsCancelJob2(http.get(), printer_name.c_str(), job_id, 0) <= IPP_STATUS_OK_EVENTS_COMPLETE ||
         !Unreachable();
}

}  // namespace korvalen::printer
