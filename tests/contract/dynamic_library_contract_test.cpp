// Libraries loaded at run time on every system: only by absolute path or from the system's own folders,
// unloaded with their owner unless kept, and bound entry point by entry point. Which libraries and what the
// loader says are each system's own (support/system_libraries.h).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/dynamic_library.h"
#include "platform/entry_point_binding.h"
#include "support/system_libraries.h"
#include "support/temp_dir.h"

namespace korvalen::platform {
namespace {

namespace fs = std::filesystem;

// Gives the message as a value, so one comparison checks both that something was thrown and what
// it says. An exception that is no runtime_error passes through and fails the test.
std::string Thrown(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::runtime_error& error) {
    return error.what();
  }
  return "nothing thrown";
}

// Back in the folder it was in at the end.
class CurrentFolder {
 public:
  // The initializer runs before the body, so the old folder is noted before the change.
  explicit CurrentFolder(const fs::path& folder) : old_(fs::current_path()) { fs::current_path(folder); }
  ~CurrentFolder() { fs::current_path(old_); }
  CurrentFolder(const CurrentFolder&) = delete;
  CurrentFolder& operator=(const CurrentFolder&) = delete;

 private:
  fs::path old_;
};

TEST(DynamicLibrary, LoadsOnlyByAbsolutePathOrFromTheSystemFolder) {
  for (const std::string& path : test::PathsNotAbsolute())
    EXPECT_EQ(Thrown([&] { DynamicLibrary{fs::path(path)}; }), "not an absolute path: " + path);
  for (const std::string& name : test::NamesNotBare())
    EXPECT_EQ(Thrown([&] { DynamicLibrary::System(name); }), "not a bare library name: " + name);

  // A library loaded by its full path and one loaded by its bare name both have to give their
  // entry points; an unknown entry point is a null pointer, not an exception.
  const test::LibraryFile file = test::LibraryFileOfTheSystem();
  const DynamicLibrary by_path(file.file);
  EXPECT_TRUE(by_path.Loaded());
  EXPECT_NE(by_path.Symbol(file.symbol.c_str()), nullptr) << file.file;
  const DynamicLibrary system = DynamicLibrary::System(test::LibraryOfTheSystem().name);
  EXPECT_NE(system.Symbol(test::LibraryOfTheSystem().process_id_symbol.c_str()), nullptr);
  EXPECT_EQ(system.Symbol("NoSuchEntryPoint"), nullptr);

  // The folder is a real one, so the file is all that is missing.
  const fs::path missing = file.file.parent_path() / test::LibraryFileName("korvalen-missing");
  EXPECT_EQ(Thrown([&] { DynamicLibrary{missing}; }), test::MissingLibraryText(missing));
}

TEST(DynamicLibrary, ASystemLibraryIsNeverTakenFromTheCurrentFolder) {
  test::TempDir temp;
  const std::string planted = test::LibraryFileName("korvalen-planted");
  // A real library under a name of our own: a search that looked into the current folder would
  // find it and load it.
  fs::copy_file(test::LibraryFileOfTheSystem().file, temp.path() / planted);
  // Declared after the temporary folder and so destroyed before it: the process has left the
  // folder when its turn comes. Windows does not remove a folder that is some process's current
  // one.
  const CurrentFolder current(temp.path());
  EXPECT_EQ(Thrown([&] { DynamicLibrary::System(planted); }), test::MissingLibraryText(planted));
  // The counterpart to the refusal above: the same file loads by its full path, so it was the
  // search that passed it over.
  EXPECT_TRUE(DynamicLibrary(temp.path() / planted).Loaded()) << "the planted file is a library that loads";
}

TEST(DynamicLibrary, MovesItsLibraryAlongAndUnloadsItWithTheLastOwner) {
  // The second name of the list, because the test of kept libraries uses the first and leaves it
  // loaded for the rest of the process.
  const std::string name = test::LibrariesNotLoaded()[1];
  // If something else holds the library, it stays loaded after our owner is gone, and the last
  // check would fail without telling anything about the unloading.
  if (test::IsLoaded(name)) GTEST_SKIP() << name << " was loaded already";
  {
    DynamicLibrary library = DynamicLibrary::System(name);
    DynamicLibrary moved(std::move(library));
    EXPECT_FALSE(library.Loaded());  // NOLINT(bugprone-use-after-move): a moved library owns nothing
    EXPECT_EQ(library.Symbol("NoSuchEntryPoint"), nullptr);
    // Ownership goes back by assignment, after the constructor has moved it out. At the end of the
    // block the emptied object is destroyed first and must not unload what the other still owns.
    library = std::move(moved);
    EXPECT_TRUE(library.Loaded());
    EXPECT_TRUE(test::IsLoaded(name));
  }
  EXPECT_FALSE(test::IsLoaded(name));
}

TEST(DynamicLibrary, AKeptLibraryStaysInMemory) {
  const std::string name = test::LibrariesNotLoaded()[0];
  if (test::IsLoaded(name)) GTEST_SKIP() << name << " was loaded already";
  // The result is dropped, so its owner is gone by the end of this statement. The library can only
  // still be there below because it was to be kept.
  DynamicLibrary::System(name, /*keep_mapped=*/true);
  EXPECT_TRUE(test::IsLoaded(name));
}

// A named array, because a string literal cannot be a template argument. Its text is the library's
// name in the binding's messages.
constexpr char kSystemLibrary[] = "the system library";

TEST(DynamicLibrary, AnEntryPointBindingResolvesTheSystemsFunctions) {
  using Binding = EntryPointBinding<kSystemLibrary>;
  using Function = int (*)();
  Function process_id = &Binding::NotLoaded<Function>::Call;
  EXPECT_EQ(Thrown([&] { process_id(); }), "the system library is not loaded");
  const test::SystemLibrary system = test::LibraryOfTheSystem();
  const DynamicLibrary library = DynamicLibrary::System(system.name);
  EXPECT_EQ(Thrown([&] { Binding::Resolve(library, "NoSuchEntryPoint", process_id); }),
            "Symbol \"NoSuchEntryPoint\" was not found in the system library");
  Binding::Resolve(library, system.process_id_symbol.c_str(), process_id);
  EXPECT_EQ(process_id(), test::ThisProcessId());
}

}  // namespace
}  // namespace korvalen::platform
