#include "render/pdf/pdf_engine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <latch>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/pdf/pdf_fixtures.h"
#include "render/pdf/pdf_document.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace korvalen::render {
namespace {

using korvalen::test::BinDir;
using korvalen::test::NumberedPages;
using korvalen::test::ReadFile;
using korvalen::test::TempDir;
using korvalen::test::WritePdf;

// Whether a file of this folder is mapped into the process: a library loaded and not yet unloaded.
bool Mapped(const std::filesystem::path& folder) {
  // Linux lists the path of each mapped file in /proc/self/maps. The slash added to the folder
  // keeps a folder whose name merely begins the same from matching.
  return ReadFile("/proc/self/maps").find(folder.string() + "/") != std::string::npos;
}

void InstallEngine(const std::filesystem::path& library, const std::filesystem::path& folder) {
  // Whatever the source file is called, the copy takes the name under which the engine looks in
  // its folder.
  std::filesystem::copy_file(library, folder / "wpdfwin.lib");
}

std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& error) {
    return error.what();
  }
  return "(nothing raised)";
}

// The calls of the printing road, each on the engine's entry points as they stand.
void ExpectEveryEntryPointNotLoaded(const PdfEngine& engine) {
  const PdfEngineEntryPoints& api = engine.Api();
  // Null arguments do no harm here, because an unloaded entry point raises its error instead of
  // reaching the library.
  const std::function<void()> calls[] = {
      [&] { api.FPDF_InitLibrary(); },
      [&] { api.FPDF_LoadCustomDocument(nullptr, ""); },
      [&] { api.FPDF_GetLastError(); },
      [&] { api.FPDF_GetPageCount(nullptr); },
      [&] { api.FPDF_RenderPage(nullptr, nullptr, 0, 0, 1, 1, 0, 0); },
      [&] { api.FPDFPage_HasTransparency(nullptr); },
      [&] { api.FPDF_DestroyLibrary(); },
  };
  for (const auto& call : calls) EXPECT_EQ(MessageOf(call), "qvbwpdf.dll is not loaded");
}

TEST(PdfEngineLoader, MissingLibraryRaisesTheLoadersErrorAndIsTriedAgain) {
  TempDir folder;
  PdfEngine engine(folder.path());
  const std::string expected =
      (folder / "wpdfwin.lib").string() + ": cannot open shared object file: No such file or directory";
  EXPECT_EQ(MessageOf([&] { engine.EnsureLoaded(); }), expected);
  // Creating a document fails with the same text as EnsureLoaded, since it is the constructor that
  // loads the library.
  EXPECT_EQ(MessageOf([&] { TPdfDocument document(engine); }), expected);
  EXPECT_FALSE(engine.Loaded());
  ExpectEveryEntryPointNotLoaded(engine);

  // The same engine object now succeeds, so an earlier failure is not remembered and a library
  // installed later is picked up.
  InstallEngine(BinDir() / "wpdfwin.lib", folder.path());
  TPdfDocument document(engine);
  EXPECT_TRUE(engine.Loaded());
  EXPECT_TRUE(Mapped(folder.path()));
}

TEST(PdfEngineLoader, LibraryLackingAnEntryPointIsRefusedAndUnloaded) {
  TempDir folder;
  InstallEngine(KORVALEN_ENGINE_WITHOUT_ENTRY_POINT, folder.path());
  PdfEngine engine(folder.path());
  // The second attempt must fail just like the first. If the refused library had stayed loaded or
  // some entry points had been kept, the checks inside the loop would show it.
  for (int attempt = 1; attempt <= 2; ++attempt) {
    EXPECT_EQ(MessageOf([&] { TPdfDocument document(engine); }),
              "Symbol \"FPDFPage_HasTransparency\" was not found in qvbwpdf.dll")
        << "attempt " << attempt;
    EXPECT_FALSE(engine.Loaded());
    EXPECT_FALSE(Mapped(folder.path())) << "attempt " << attempt;
    ExpectEveryEntryPointNotLoaded(engine);
  }
}

TEST(PdfEngineLoader, ConcurrentFirstUseLoadsOnceAndShutsDownWithTheEngine) {
  TempDir folder;
  InstallEngine(BinDir() / "wpdfwin.lib", folder.path());
  WritePdf(folder / "doc.pdf", NumberedPages(2));
  // Held by pointer so that the test can destroy the engine partway through and look at the memory
  // map afterwards.
  auto engine = std::make_unique<PdfEngine>(folder.path());
  constexpr int kThreads = 8;
  std::latch start(kThreads);
  // The vector has its full size before the threads start and each thread writes only its own
  // slot, so the writes need no lock.
  std::vector<decltype(&::FPDF_GetPageCount)> resolved(kThreads, nullptr);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      // No thread goes on until all eight have arrived, which makes their first uses of the engine
      // overlap as closely as possible.
      start.arrive_and_wait();
      TPdfDocument document(*engine);
      resolved[i] = engine->Api().FPDF_GetPageCount;
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(resolved, std::vector(kThreads, engine->Api().FPDF_GetPageCount));
  // A default-constructed table holds the entry points that raise, so this shows that the threads
  // got the library's own function.
  EXPECT_NE(resolved.front(), PdfEngineEntryPoints{}.FPDF_GetPageCount);

  {
    // The inner block ends the document's life before the engine is destroyed below.
    TPdfDocument document(*engine);
    std::istringstream stream(ReadFile(folder / "doc.pdf"));
    document.LoadFromStream(&stream, "");
    EXPECT_EQ(document.PageCount(), 2);
  }
  // A second load would have left a handle behind that keeps the library mapped.
  EXPECT_TRUE(Mapped(folder.path()));
  engine.reset();
  EXPECT_FALSE(Mapped(folder.path()));
}

TEST(PdfEngineLoader, ShutDownPutsTheEntryPointsBack) {
  TempDir folder;
  InstallEngine(BinDir() / "wpdfwin.lib", folder.path());
  PdfEngine engine(folder.path());
  engine.EnsureLoaded();
  // The library itself answers 0 for a null document, where an unloaded entry point would raise.
  // The result thus proves that the real function is in place.
  EXPECT_EQ(engine.Api().FPDF_GetPageCount(nullptr), 0);
  engine.ShutDown();
  EXPECT_FALSE(engine.Loaded());
  EXPECT_FALSE(Mapped(folder.path()));
  ExpectEveryEntryPointNotLoaded(engine);
  // Shutting down is not final: the same engine can load the library again.
  engine.EnsureLoaded();
  EXPECT_TRUE(engine.Loaded());
}

}  // namespace
}  // namespace korvalen::render
