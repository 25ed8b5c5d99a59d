// TCupsPrinter: the job of a document, and raw documents (the caller's bytes). Graphic documents are
// TCupsGraphicPrinter's.
#include <fcntl.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "printer/cups/cups_dev_mode.h"
#include "printer/cups/cups_printer.h"
#include "printer/printer_error.h"

namespace korvalen::printer {

namespace {
std::string WithReason(std::string message, const std::string& reason) {
  if (!reason.empty()) message += ": " + reason;
  return message + ".";
}
}  // namespace

void TCupsPrinter::CheckCanStartJob() {
  const cups_dest_t* dest = Handle();
  const std::string name = dest->name;
  const CupsPrinterStatus status = QueryPrinterStatus(dest, name);
  if (status.outcome == CupsPrinterStatus::Outcome::kMissing) {
    throw EPrinter(FillMessage("Printer \"%s\" doesn't exist.", name));
  }
  if (status.outcome == CupsPrinterStatus::Outcome::kFailed) {
    throw EPrinter(FillMessage("Unable to print on \"%s\": ", name) + status.error);
  }
  // A stopped queue would keep the job without printing it, and the user would wait for paper in vain.
  if (status.state == kIppStateStopped) {
    throw EPrinter(WithReason(FillMessage("Printer \"%s\" is stopped", name), status.message));
  }
  if (!status.accepting) {
    throw EPrinter(WithReason(FillMessage("Printer \"%s\" is not accepting jobs", name), status.message));
  }
}

void TCupsPrinter::DoBeginDoc() {
  cups_dest_t* dest = Handle();
  write_failed_ = false;
  discard_output_ = false;
  if (!FileName().empty()) {
    // The document goes to a file of the program's choosing; a link in its place is not followed.
    output_file_.Reset(
        ::open(FileName().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!output_file_) {
      throw EPrinter(FillMessage("Unable to write the document to \"%s\": ", FileName()) +
                     std::strerror(errno));
    }
  } else {
    CheckCanStartJob();
    CupsOptions options;
    if (!RawMode()) {
      if (const TDevMode* devmode = DevMode()) AddJobOptions(*devmode, *capabilities_, options);
    }
    job_ = std::make_unique<CupsJob>(dest, Title(), options, RawMode() ? CUPS_FORMAT_RAW : CUPS_FORMAT_PDF,
                                     RunJournal());
  }
  if (!RawMode()) BeginGraphicDocument();
}

void TCupsPrinter::BeginGraphicDocument() {
  throw EPrinter("Printer cannot print graphic documents");
}

bool TCupsPrinter::Write(const void* buffer, size_t count, size_t& written) {
  CheckRawMode(true);
  written = 0;
  const bool sent = Send(buffer, count);
  if (sent) written = count;
  return sent;
}

bool TCupsPrinter::Send(const void* data, size_t size) {
  bool sent = false;
  if (output_file_) {
    sent = platform::WriteFull(output_file_.get(), data, size);
  } else if (job_) {
    sent = job_->Write(data, size);
  }
  if (!sent) write_failed_ = true;
  return sent;
}

void TCupsPrinter::DoEndDoc(bool aborted) {
  const std::string name = dest_ ? dest_->name : PrinterName();
  // Every way out leaves no document behind; a job that was not finished cancels itself.
  struct Ending {
    TCupsPrinter& printer;
    ~Ending() {
      printer.ReleaseDocument();
      printer.job_.reset();
      printer.output_file_.Reset();
    }
  } ending{*this};
  if (aborted) return;
  if (!RawMode()) FinishGraphicDocument(name);
  output_file_.Reset();
  if (job_) job_->Finish();
}

void TCupsPrinter::DoAbort() {
  discard_output_ = true;
  if (job_) job_->Cancel();
  ReleaseDocument();
  job_.reset();
  output_file_.Reset();
}

void TCupsPrinter::ReleaseDocument() {
  discard_output_ = true;
  ReleaseGraphicDocument();
}

}  // namespace korvalen::printer
