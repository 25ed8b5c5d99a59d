/*
 * Asks the scheduler for the current state of one queue with a single IPP request and sorts the
 * answer into missing, failed or found. The request is addressed by the destination's own URI or
 * by one built from the queue name. Nothing is thrown for a failed request: the outcome and error
 * text go back to the caller, which chooses its own message.
 */
#include "printer/cups/cups_printer_status.h"

#include "printer/cups/cups_resources.h"

namespace korvalen::printer {

namespace {

std::string QueueUri(const cups_dest_t* dest, const std::string& name) {
  std::string uri = DestOption(dest, "printer-uri-supported");
  if (!uri.empty()) return uri;
  char buffer[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, buffer, sizeof buffer, "ipp", nullptr, "localhost", ippPort(),
                   "/printers/%s", name.c_str());
  return buffer;
}

}  // namespace

CupsPrinterStatus QueryPrinterStatus(const cups_dest_t* dest, const std::string& name) {
  static const char* const kAttributes[] = {"printer-state", "printer-state-message", "printer-state-reasons",
                                            "printer-is-accepting-jobs"};
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, QueueUri(dest, name).c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                static_cast<int>(std::size(kAttributes)), nullptr, kAttributes);
  // cupsDoRequest frees the request itself, so only the response needs an owner.
  IppMessage response(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/"));

  CupsPrinterStatus status;
  // Tested before the general failure check, which would also catch this status and hide that the
  // queue does not exist.
  if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) {
    status.outcome = CupsPrinterStatus::Outcome::kMissing;
    status.error = LastCupsError();
    return status;
  }
  if (!response || cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) {
    status.error = LastCupsError();
    return status;
  }
  status.outcome = CupsPrinterStatus::Outcome::kFound;
  // An attribute absent from the answer leaves its field at the initial value.
  if (ipp_attribute_t* a = ippFindAttribute(response.get(), "printer-state", IPP_TAG_ENUM)) {
    status.state = ippGetInteger(a, 0);
  }
  if (ipp_attribute_t* a = ippFindAttribute(response.get(), "printer-state-message", IPP_TAG_TEXT)) {
    if (const char* text = ippGetString(a, 0, nullptr)) status.message = text;
  }
  if (ipp_attribute_t* a = ippFindAttribute(response.get(), "printer-state-reasons", IPP_TAG_KEYWORD)) {
    for (int i = 0; i < ippGetCount(a); ++i) {
      // Joined as "media-empty-error,offline-report", the text that HasReason searches.
      if (const char* reason = ippGetString(a, i, nullptr))
        status.reasons += (i ? "," : "") + std::string(reason);
    }
  }
  if (ipp_attribute_t* a = ippFindAttribute(response.get(), "printer-is-accepting-jobs", IPP_TAG_BOOLEAN)) {
    status.accepting = ippGetBoolean(a, 0) != 0;
  }
  return status;
}

}  // namespace korvalen::printer
