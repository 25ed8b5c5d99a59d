#pragma once

#include <string>
#include <vector>

#include "cups_test.h"
#include "jobs/client_print_job.h"
#include "jobs/document_paths.h"
#include "printer/printer_instance.h"
#include "render/document_paths_table.h"
#include "render/image/free_image_library.h"
#include "render/pdf/pdf_engine.h"
#include "support/recording_ui.h"

namespace korvalen::jobs::test {

// A job as the download hands it over: content followed by its printer record.
struct Job {
  std::string data;
  size_t content_length;
  size_t record_length;
};

inline Job MakeJob(const std::string& content, unsigned char kind, const std::string& target = "") {
  return {content + std::string(1, char(kind)) + target, content.size(), target.size() + 1};
}

// One run on the shared cupsd, with the document paths recording what they were given.
class JobsTest : public printer::test::CupsTest {
 protected:
  JobsTest() : run_(ui_.ui(), printer_.get(), {}, [this] { ++closed_; }) {
    paths_ = render::BuiltInDocumentPaths(render::ProcessPdfEngine(), render::ProcessFreeImage());
    auto record = [this](const char* kind) {
      return [this, kind](const PrintTarget&, JobFile& file, int copies) {
        printed_.push_back(std::string(kind) + " " + file.Name() + " x" + std::to_string(copies) + " on " +
                           printer_.get().PrinterName());
        seen_paths_.push_back(file.path);
      };
    };
    paths_.text = record("text");
    paths_.pdf = record("pdf");
    paths_.tiff = record("tiff");
  }

  void Run(const Job& job) {
    ProcessClientPrintJob(run_, carried_, paths_, job.data, 0, job.content_length, job.record_length);
  }

  korvalen::test::RecordingUi ui_;
  printer::ProcessPrinter printer_;
  RunContext run_;
  JobCarryOver carried_;
  DocumentPaths paths_;
  int closed_ = 0;
  std::vector<std::string> printed_;
  std::vector<std::filesystem::path> seen_paths_;
};

}  // namespace korvalen::jobs::test
