#pragma once

#include <cups/cups.h>

#include <cstddef>
#include <string>

#include "printer/cups/cups_resources.h"
#include "printer/printer.h"

namespace korvalen::printer {

// One job on cupsd with its single document, from creation to its end. It has a connection of its own so
// that an abort can drop a document that is still being sent. Destroyed before Finish succeeded, the job is
// cancelled: a started job never stays behind half-sent. From its creation to its end the job stands in the
// run's journal, so that a run killed in between leaves no job waiting for a document that never comes.
class CupsJob {
 public:
  // Creates the job and starts its document in `format`; throws EPrinter with the spooler's reason, or when
  // the job cannot be journaled.
  CupsJob(const cups_dest_t* dest, const std::string& title, const CupsOptions& options, const char* format,
          const TRunJournal& journal);
  ~CupsJob();
  CupsJob(const CupsJob&) = delete;
  CupsJob& operator=(const CupsJob&) = delete;

  // Sends document bytes; false when the spooler no longer takes them.
  bool Write(const void* data, size_t size);
  // Ends the document; throws EPrinter when the spooler does not accept it.
  void Finish();
  // Drops the document and cancels the job on the spooler.
  void Cancel();
  int id() const { return job_id_; }

 private:
  [[noreturn]] void Fail() const;
  [[noreturn]] void Fail(const std::string& reason) const;
  void Journal(const TRunJournal& journal);
  void Ended();

  CupsDestArray dest_;  // a copy: the job outlives any selection change
  std::string printer_name_;
  HttpConnection http_;
  CupsDestInfo info_;
  int job_id_ = 0;
  bool ended_ = false;
  platform::RunFolder* journal_ = nullptr;
  std::size_t journal_entry_ = 0;
};

}  // namespace korvalen::printer
