// Where an image lands: the placement keys of its file name, the fitting to the printable area, and the
// placement of the pages of a multi-page image.
#include "render/image/image_placement.h"

#include <gtest/gtest.h>

#include <clocale>
#include <optional>
#include <string>
#include <vector>

#include "render/page_placement.h"
#include "render/image/tiff_options.h"

namespace korvalen::render {
namespace {

TEST(PlacementNumber, DigitsAndOnePointRightAfterTheKey) {
  struct Case {
    std::string name;
    std::optional<double> value;
  };
  const std::vector<Case> cases = {
      {"x_PW=4_y.png", 4.0},
      {"PW=2.5.1.png", 2.5},  // a second point ends the number
      {"PW=2.5x.png", 2.5},   // so does any other character
      {"PW=.5_.png", 0.5},    // no digit before the point
      {"PW=5._.png", 5.0},    // none after it
      {"PW=007.png", 7.0},
      {"PW=a4.png", std::nullopt},  // a value starting with a letter is absent
      {"PW=.png", std::nullopt},    // a lone point: no digits at all
      {"PW=", std::nullopt},
      {"pw=4.png", std::nullopt},  // letter case counts
      {"PW=1_PW=9.png", 1.0},      // the first occurrence
      {"PW=-3.png", std::nullopt},
      {"PW=" + std::string(400, '9') + ".png", std::numeric_limits<double>::max()},
  };
  for (const Case& c : cases) EXPECT_EQ(PlacementNumber(c.name, "PW="), c.value) << c.name;
}

TEST(PlacementNumber, PointIsTheSeparatorWhateverTheLocale) {
  const std::string before = std::setlocale(LC_NUMERIC, nullptr);
  // A locale with a decimal comma, where the machine has one; the reading must not depend on it.
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) std::setlocale(LC_NUMERIC, "C");
  EXPECT_EQ(PlacementNumber("PW=2.75.png", "PW="), 2.75);
  std::setlocale(LC_NUMERIC, before.c_str());
}

TEST(PlacementKeys, SizesNeedBothWidthAndHeight) {
  struct Case {
    std::string name;
    ImagePlacementKeys keys;
  };
  const std::vector<Case> cases = {
      {"label_PW=4_PH=6.png", {2400, 3600, 0, 0, '\0'}},
      {"PX=1_PY=0.5_PW=4_PH=6.png", {2400, 3600, 600, 300, '\0'}},
      {"PW=4_PX=1.png", {2400, 0, 600, 0, '\0'}},  // PH missing: the width alone does not place
      {"PH=3.png", {0, 0, 0, 0, '\0'}},            // PH is read only after PW gave a value
      {"PW=x_PH=3.png", {0, 0, 0, 0, '\0'}},
      {"PO=L.png", {0, 0, 0, 0, 'L'}},
      {"PO=l.png", {0, 0, 0, 0, 'l'}},  // kept, but neither landscape nor portrait
      {"PO=", {0, 0, 0, 0, '\0'}},
      // round(value x dpi) with halves to even: 0.00125 x 600 = 0.75 -> 1; 1/1200 x 600 = 0.5 -> 0;
      // 0.0025 x 600 = 1.5 -> 2; 0.00416666 x 600 = 2.4999 -> 2.
      {"PW=0.00125_PH=0.0025.png", {1, 2, 0, 0, '\0'}},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadPlacementKeys(c.name, 600, 600), c.keys) << c.name;
  EXPECT_EQ(ReadPlacementKeys("PX=0.5_PY=0.5.png", 300, 200).left, 150);
  EXPECT_EQ(ReadPlacementKeys("PX=0.5_PY=0.5.png", 300, 200).top, 100);
}

TEST(RoundHalfEven, TiesGoToTheEvenNeighbour) {
  const std::vector<std::pair<double, int>> cases = {{0.5, 0},    {1.5, 2},    {2.5, 2},
                                                     {3.5, 4},    {-0.5, 0},   {-1.5, -2},
                                                     {2.4999, 2}, {2.5001, 3}, {1e300, INT32_MAX}};
  for (const auto& [value, rounded] : cases) EXPECT_EQ(RoundHalfEven(value), rounded) << value;
}

ImageOnPrinter Letter600(unsigned width, unsigned height, double dpi) {
  return {width, height, dpi, dpi, 600, 600, 4800, 6600};
}

TEST(ImageDestination, FitsTheNaturalSizeAtTheTopLeft) {
  // 2835 dots per metre record 72.009 dpi: natural size 2500 x 1666, ratios 1.92 and 3.96.
  EXPECT_EQ(ImageDestination({}, Letter600(300, 200, 2835 * 0.0254)), (printer::TRect{0, 0, 4800, 3199}));
  // A tall image touches the bottom first.
  EXPECT_EQ(ImageDestination({}, Letter600(100, 400, 100)), (printer::TRect{0, 0, 1650, 6600}));
  // A small image is enlarged as well.
  EXPECT_EQ(ImageDestination({}, Letter600(48, 66, 600)), (printer::TRect{0, 0, 4800, 6600}));
  // No recorded resolution counts as 72 dpi: 2500 x 1667 (the natural size is rounded before scaling).
  EXPECT_EQ(ImageDestination({}, Letter600(300, 200, 0)), (printer::TRect{0, 0, 4800, 3201}));
}

TEST(ImageDestination, SizeKeysStretchWithoutKeepingTheAspect) {
  EXPECT_EQ(ImageDestination({2400, 3600, 0, 0, '\0'}, Letter600(300, 200, 72)),
            (printer::TRect{0, 0, 2400, 3600}));
  EXPECT_EQ(ImageDestination({2400, 3600, 600, 300, '\0'}, Letter600(300, 200, 72)),
            (printer::TRect{600, 300, 3000, 3900}));
  // Without a height, PX and PY are ignored too.
  EXPECT_EQ(ImageDestination({2400, 0, 600, 300, '\0'}, Letter600(300, 200, 2835 * 0.0254)),
            (printer::TRect{0, 0, 4800, 3199}));
  // Far outside the int range the rectangle stays well-formed.
  const printer::TRect far =
      ImageDestination({INT32_MAX, INT32_MAX, INT32_MAX, 5, '\0'}, Letter600(3, 2, 72));
  EXPECT_EQ(far.Right, INT32_MAX);
  EXPECT_GE(far.Width(), 0);
}

PlacementInput ImagePageInput() {
  PlacementInput input;
  input.area_width = 4800;
  input.area_height = 6600;
  input.xdpi = 600;
  input.ydpi = 600;
  return input;
}

TEST(ImagePagePlacement, FitActualSizeAndTurns) {
  PlacementInput fit = ImagePageInput();
  fit.fit = true;
  // 1700 x 2200 at 200 dpi: natural 5100 x 6600, scaled by 4800 / 5100 and centred.
  EXPECT_EQ(PlaceImagePage(fit, NaturalDeviceSize(1700, 200, 600), NaturalDeviceSize(2200, 200, 600)),
            (PagePlacement{0, 194, 4800, 6212, 0}));

  PlacementInput turn = ImagePageInput();
  turn.auto_rotate = true;
  // A landscape page turns a quarter counter-clockwise (library angle 90) into a portrait rectangle.
  const PagePlacement landscape = PlaceImagePage(turn, 3300, 2550);
  EXPECT_EQ(landscape, (PagePlacement{0, 0, 2550, 3300, 3}));
  EXPECT_EQ(ImageLibraryAngle(landscape.rotation), 90);
  EXPECT_EQ(PlaceImagePage(turn, 2550, 3300), (PagePlacement{0, 0, 2550, 3300, 0}));

  PlacementInput quarter = ImagePageInput();
  quarter.rotation = 1;
  EXPECT_EQ(PlaceImagePage(quarter, 1000, 500), (PagePlacement{0, 0, 500, 1000, 1}));
  EXPECT_EQ(ImageLibraryAngle(1), 270);
  EXPECT_EQ(ImageLibraryAngle(2), 180);
  EXPECT_EQ(ImageLibraryAngle(3), 90);
  EXPECT_EQ(ImageLibraryAngle(0), 0);

  PlacementInput centred = ImagePageInput();
  centred.auto_center = true;
  EXPECT_EQ(PlaceImagePage(centred, 1000, 600), (PagePlacement{1900, 3000, 1000, 600, 0}));
}

TEST(ImagePagePlacement, CustomSizeTurnsOnlyWithTheAutomaticOrientation) {
  PlacementInput custom = ImagePageInput();
  custom.custom_width = 1200;
  custom.custom_height = 1800;
  custom.fit = true;  // a custom size wins over fitting
  custom.auto_rotate = true;
  EXPECT_EQ(PlaceImagePage(custom, 3300, 2550), (PagePlacement{0, 0, 1800, 1200, 3}));
  custom.auto_rotate = false;
  custom.rotation = 1;
  EXPECT_EQ(PlaceImagePage(custom, 3300, 2550), (PagePlacement{0, 0, 1200, 1800, 1}));
}

}  // namespace
}  // namespace korvalen::render
