// Where the window draws a capture's red dot: beside the picture when the
// window has room for it, in the picture's corner when the picture fills
// the window.
#include <gtest/gtest.h>

#include "frontend/sdl/sdl_front.h"

namespace {

using Where = sdlfront::CaptureDot::Where;

struct DotCase {
    const char* name;
    int windowWidth;
    int x, y, width, height;  // the picture in the window
    bool viewerBar;
    Where where;
    int dotX, dotY, size;
};

void PrintTo(const DotCase& c, std::ostream* os) { *os << c.name; }

class CaptureDotPlace : public ::testing::TestWithParam<DotCase> {};

TEST_P(CaptureDotPlace, IsBesideThePictureWhereThereIsRoomElseInItsCorner) {
    const DotCase& c = GetParam();
    const sdlfront::CaptureDot dot = sdlfront::captureDotPlace(c.windowWidth, c.x, c.y, c.width, c.height, c.viewerBar);
    EXPECT_EQ(dot.where, c.where);
    EXPECT_EQ(dot.x, c.dotX);
    EXPECT_EQ(dot.y, c.dotY);
    EXPECT_EQ(dot.size, c.size);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, CaptureDotPlace,
    ::testing::Values(
        // The window the picture fills at scale 3: 4 picture pixels square,
        // 2 in from the top and the right.
        DotCase{"FilledAtThree", 960, 0, 0, 960, 600, false, Where::Picture, 942, 6, 12},
        DotCase{"FilledAtOne", 320, 0, 0, 320, 200, false, Where::Picture, 314, 2, 4},
        DotCase{"FilledWithAspectAtTwo", 640, 0, 0, 640, 480, false, Where::Picture, 628, 4, 8},
        // A margin right of the picture that holds the dot and 2 either side.
        DotCase{"WideMargin", 1200, 120, 0, 960, 600, false, Where::Margin, 1086, 6, 12},
        DotCase{"MarginJustWideEnough", 1008, 24, 0, 960, 600, false, Where::Margin, 990, 6, 12},
        // Too narrow at the side: above the picture, at its right end.
        DotCase{"RoomAboveOnly", 1000, 20, 50, 960, 600, false, Where::Margin, 962, 32, 12},
        DotCase{"RoomAboveJustTallEnough", 1000, 20, 24, 960, 600, false, Where::Margin, 962, 6, 12},
        // Neither side nor top quite wide enough: in the picture.
        DotCase{"MarginsTooNarrow", 1006, 23, 23, 960, 600, false, Where::Picture, 965, 29, 12},
        // A viewer's bar holds it whatever the margins.
        DotCase{"InTheViewersBar", 960, 0, 0, 960, 600, true, Where::Bar, 936, 624, 12},
        DotCase{"InTheBarWithMargins", 1200, 120, 50, 960, 600, true, Where::Bar, 1056, 674, 12}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
