#include "printer/cups/cups_job.h"

#include <stdexcept>

#include "platform/run_folder.h"
#include "printer/printer_error.h"
#include "printer/settings_undo.h"

namespace korvalen::printer {

namespace {
constexpr int kConnectTimeoutMs = 30000;
}  // namespace

CupsJob::CupsJob(const cups_dest_t* dest, const std::string& title, const CupsOptions& options,
                 const char* format, const TRunJournal& journal)
    : printer_name_(dest->name) {
  cups_dest_t* copy = nullptr;
  const int count = cupsCopyDest(const_cast<cups_dest_t*>(dest), 0, &copy);
  dest_ = CupsDestArray(count, copy);
  if (count < 1) Fail();
  // A connection to the scheduler itself, named exactly as libcups names it: libcups then addresses the
  // queue, not the device behind it.
  http_.reset(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                           kConnectTimeoutMs, nullptr));
  if (!http_) Fail();
  info_.reset(cupsCopyDestInfo(http_.get(), dest_.get()));
  if (!info_) Fail();
  if (cupsCreateDestJob(http_.get(), dest_.get(), info_.get(), &job_id_, title.c_str(), options.count(),
                        options.get()) > IPP_STATUS_OK_EVENTS_COMPLETE) {
    job_id_ = 0;
    Fail();
  }
  Journal(journal);
  if (cupsStartDestDocument(http_.get(), dest_.get(), info_.get(), job_id_, title.c_str(), format, 0, nullptr,
                            1) != HTTP_STATUS_CONTINUE) {
    // A constructor that throws runs no destructor: the created job is cancelled here.
    const std::string reason = LastCupsError();
    Cancel();
    Fail(reason);
  }
}

CupsJob::~CupsJob() {
  if (!ended_) Cancel();
}

void CupsJob::Journal(const TRunJournal& journal) {
  if (!journal) return;
  try {
    platform::RunFolder& folder = journal();
    journal_entry_ = folder.Journal(SpoolerJobUndoEntry(cupsServer(), ippPort(), job_id_, printer_name_));
    journal_ = &folder;
  } catch (const std::exception& error) {
    // A job that a killed run could leave unrecorded is not started.
    Cancel();
    Fail(error.what());
  }
}

// Called once the job is finished or cancelled: nothing is left for the next start to cancel.
void CupsJob::Ended() {
  ended_ = true;
  if (journal_) journal_->Undone(journal_entry_);
  journal_ = nullptr;
}

void CupsJob::Fail() const {
  Fail(LastCupsError());
}

void CupsJob::Fail(const std::string& reason) const {
  throw EPrinter(FillMessage("Unable to print on \"%s\": ", printer_name_) + reason);
}

bool CupsJob::Write(const void* data, size_t size) {
  if (ended_ || !http_) return false;
  return cupsWriteRequestData(http_.get(), static_cast<const char*>(data), size) == HTTP_STATUS_CONTINUE;
}

void CupsJob::Finish() {
  if (ended_) return;
  const ipp_status_t status = cupsFinishDestDocument(http_.get(), dest_.get(), info_.get());
  if (status > IPP_STATUS_OK_EVENTS_COMPLETE) Fail();  // the destructor cancels what is left of the job
  Ended();
}

void CupsJob::Cancel() {
  if (ended_) return;
  // Closing the connection ends a document that is still being sent; the cancel then goes on a fresh one.
  http_.reset();
  if (job_id_ > 0 &&
      cupsCancelDestJob(CUPS_HTTP_DEFAULT, dest_.get(), job_id_) >= IPP_STATUS_ERROR_INTERNAL) {
    // The spooler could not be reached: the journal keeps the job for the next start to cancel.
    ended_ = true;
    return;
  }
  Ended();
}

}  // namespace korvalen::printer
