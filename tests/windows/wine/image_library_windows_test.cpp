// The Windows program's own build of the image library (img.lib), through the binding as the print job
// uses it, run under Wine by korvalen-image-probe.exe on images that ImageMagick makes here: the formats it
// reads, those it must not, and the size checks made before any pixel is decoded.
#include <FreeImage.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/forged_images.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/test_env.h"
#include "support/windows_program.h"

namespace korvalen::test {
namespace {

class ImageLibraryOnWindows : public testing::Test {
 protected:
  ProcessResult Probe(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = WindowsToolCommand("korvalen-image-probe.exe");
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ProcessOptions options;
    options.env = env_;
    options.timeout = std::chrono::seconds(120);
    return RunProcess(argv, options);
  }

  // The image that ImageMagick makes from `arguments`, written as `name` in the test's folder by `coder` when
  // one is given, else by the one of the name's extension.
  std::filesystem::path Made(const std::string& name, std::vector<std::string> arguments,
                             const std::string& coder = "") {
    const std::filesystem::path path = temp_ / name;
    arguments.insert(arguments.begin(), "convert");
    arguments.push_back(coder.empty() ? path.string() : coder + ":" + path.string());
    ProcessOptions options;
    options.env = {{"PATH", "/usr/bin:/bin"}};
    const ProcessResult made = RunProcess(arguments, options);
    if (made.exit_code != 0) throw std::runtime_error("convert: " + made.err);
    return path;
  }

  static std::string WindowsPath(const std::filesystem::path& path) { return "Z:" + path.string(); }

  TempDir temp_;
  std::map<std::string, std::string> env_ = ProgramEnvironment(TestEnv::Load(), temp_);
};

TEST_F(ImageLibraryOnWindows, ReadsOnlyTheWellKeptFormatsAndKeepsTheirNumbers) {
  const ProcessResult r = Probe({"readers"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // Every format of the header is known, the readers built without their codecs too, so the numbers match.
  const std::string expected = std::to_string(FIF_JXR + 1) + " " + std::to_string(FIF_BMP) + " " +
                               std::to_string(FIF_JPEG) + " " + std::to_string(FIF_PNG) + " " +
                               std::to_string(FIF_TIFF) + " " + std::to_string(FIF_GIF) + "\r\n";
  EXPECT_EQ(r.out, expected);
}

TEST_F(ImageLibraryOnWindows, DecodesEachEnabledFormatAndNothingElse) {
  const std::vector<std::string> sample = {
      "-size", "30x20", "gradient:red-blue", "-units", "PixelsPerInch", "-density", "150"};
  auto with = [&](std::vector<std::string> extra) {
    std::vector<std::string> arguments = sample;
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return arguments;
  };
  struct Case {
    std::string name;
    std::vector<std::string> arguments;
    std::string output;
    std::string coder;
  };
  const std::vector<Case> cases = {
      {"plain.png", sample, "image 30 20 150 150", ""},
      {"photo.jpg", sample, "image 30 20 150 150", ""},
      // The header most programs write; the library reads none of the later ones (neither on Linux).
      {"scan.bmp", sample, "image 30 20 150 150", "BMP3"},
      {"modern.bmp", sample, "unreadable", ""},
      // No resolution in the file: the library's own default.
      {"anim.gif", sample, "image 30 20 72 72", ""},
      {"lzw.tif", with({"-compress", "LZW"}), "image 30 20 150 150", ""},
      // JPEG inside TIFF: the codec the system's own image component lacks.
      {"jpeg.tif", with({"-compress", "JPEG"}), "image 30 20 150 150", ""},
      {"zip.tif", with({"-compress", "Zip"}), "image 30 20 150 150", ""},
      // Readers left out or switched off: neither by content nor by name.
      {"modern.webp", sample, "unreadable", ""},
      {"old.tga", sample, "unreadable", ""},
      {"layers.psd", sample, "unreadable", ""},
  };
  for (const Case& c : cases) {
    const ProcessResult r = Probe({"image", WindowsPath(Made(c.name, c.arguments, c.coder))});
    EXPECT_EQ(r.exit_code, 0) << c.name << ": " << r.err;
    EXPECT_EQ(r.out, c.output + "\r\n") << c.name;
  }
}

TEST_F(ImageLibraryOnWindows, AnImageThatClaimsAHugeSizeIsRefusedBeforeItIsDecoded) {
  const std::string png = ReadFile(Made("small.png", {"-size", "20x20", "xc:red"}));
  std::string gif = ReadFile(Made("small.gif", {"-size", "20x20", "xc:red"}));
  gif.replace(6, 4, "\xFF\xFF\xFF\xFF");  // the logical screen: 65535 x 65535
  WriteFile(temp_ / "huge.png", PngClaiming(png, 65535, 65535));
  WriteFile(temp_ / "huge.gif", gif);
  WriteFile(temp_ / "notes.png", "just some text, no picture");
  for (const char* name : {"huge.png", "huge.gif"}) {
    const ProcessResult r = Probe({"image", WindowsPath(temp_ / name)});
    EXPECT_EQ(r.exit_code, 1) << name;
    EXPECT_EQ(r.err,
              "The image is too large to print: 65535 x 65535 pixels (at most 32767 on a side and 128 "
              "megapixels).\r\n")
        << name;
  }
  const ProcessResult text = Probe({"image", WindowsPath(temp_ / "notes.png")});
  EXPECT_EQ(text.out, "unreadable\r\n") << text.err;
}

TEST_F(ImageLibraryOnWindows, TheTiffPagesAreReadOneAtATime) {
  const std::filesystem::path pages =
      Made("pages.tif", {"-size", "30x20", "xc:red", "-size", "40x10", "xc:green", "-size", "5x50", "xc:blue",
                         "-compress", "JPEG"});
  const ProcessResult r = Probe({"pages", WindowsPath(pages)});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "pages 3\r\npage 30 20\r\npage 40 10\r\npage 5 50\r\n");

  // A directory chain that runs back to its start is read once around.
  WriteFile(temp_ / "loop.tif", WithDirectoryLoop(ReadFile(pages)));
  const ProcessResult loop = Probe({"pages", WindowsPath(temp_ / "loop.tif")});
  ASSERT_EQ(loop.exit_code, 0) << loop.err;
  EXPECT_EQ(loop.out, r.out);
}

}  // namespace
}  // namespace korvalen::test
