/*
 * Checks the camera reset from the bottom up: parsing a recorded listing, folding it into a table,
 * scoring rows, then whole resets against recorded devices. The listings are shared by the tests
 * and chosen so that different rules decide the winner. The full resets also compare the pool's
 * free count afterwards, because a grabbed frame may only borrow its buffer.
 */
#include "CameraReset.h"

#include "CapturonTestSupport.h"
#include "FormatCodes.h"
#include "RecordedV4l2Device.h"

#include <gtest/gtest.h>

namespace capturon::test {

using namespace capturon;
using platform::RecordedNode;
using platform::V4l2Format;

namespace {

// Recorded with v4l2-ctl --list-formats-ext from a typical laptop camera.
const char* const kLaptopCamera = R"(ioctl: VIDIOC_ENUM_FMT
	Type: Video Capture

	[0]: 'MJPG' (Motion-JPEG, compressed)
		Size: Discrete 1280x720
			Interval: Discrete 0.033s (30.000 fps)
		Size: Discrete 640x480
			Interval: Discrete 0.033s (30.000 fps)
	[1]: 'YUYV' (YUYV 4:2:2)
		Size: Discrete 640x480
			Interval: Discrete 0.033s (30.000 fps)
			Interval: Discrete 0.067s (15.000 fps)
		Size: Discrete 1280x720
			Interval: Discrete 0.100s (10.000 fps)
		Size: Discrete 320x240
			Interval: Discrete 0.033s (30.000 fps)
)";

// An infrared node: grey frames only.
const char* const kInfraredCamera = R"(	[0]: 'GREY' (8-bit Greyscale)
		Size: Discrete 640x360
			Interval: Discrete 0.067s (15.000 fps)
)";

// A camera whose only 640 x 480 mode is slow.
const char* const kSlowCamera = R"(	[0]: 'YUYV' (YUYV 4:2:2)
		Size: Discrete 640x480
			Interval: Discrete 0.200s (5.000 fps)
		Size: Discrete 800x600
			Interval: Discrete 0.040s (25.000 fps)
)";

// What the library's start asks for.
const WantedMode kWanted{640, 480, 25, kFormatBgra32};

// Builds a flat frame for whatever mode the reset settled on: YUYV 640 x 480 gives 640 * 480 * 2 =
// 614400 bytes, GREY 640 x 360 gives 230400.
std::vector<uint8_t> frameOfChosenSize(const V4l2Format& format)
{
    const size_t bytesPerPixel = format.pixelFormat == platform::kFourccYuyv ? 2 : 1;
    return std::vector<uint8_t>(size_t(format.width) * format.height * bytesPerPixel, 128);
}

} // namespace

TEST(CameraReset, ParsesRecordedFormatListings)
{
    const std::vector<V4l2Format> formats = platform::parseV4l2CtlFormats(kLaptopCamera);
    // One entry per interval line, not per size: two for MJPG and four for YUYV. Index 3 is
    // therefore the second interval of YUYV 640 x 480, the one at 15.
    ASSERT_EQ(formats.size(), 6u);
    EXPECT_EQ(formats[0].pixelFormat, platform::kFourccMjpeg);
    EXPECT_EQ(formats[3].pixelFormat, platform::kFourccYuyv);
    EXPECT_EQ(formats[3].width, 640);
    EXPECT_DOUBLE_EQ(formats[3].fps, 15.0);
    // One entry per format and size at its fastest rate, as a stream capability list has.
    const std::vector<CaptureFormatEntry> table = captureFormatTable(formats);
    // The 30 and 15 rows of YUYV 640 x 480 fold into one, so six formats become five rows and that
    // size sits at index 2 with 30.
    ASSERT_EQ(table.size(), 5u);
    EXPECT_EQ(table[2].key, kKeyYuy2);
    EXPECT_DOUBLE_EQ(table[2].fps, 30.0);
}

TEST(CameraReset, ScoresFormatsForTheWantedMode)
{
    struct Case {
        CaptureFormatEntry entry;
        double score;
    };
    // The library's own start asks for this code. It has no key, so each row in the cases below
    // loses 1 for its key, and compressed or unknown ones lose 2 more.
    const int none = formatKeyForLibraryCode(kFormatBgra32);
    const std::vector<Case> cases = {
        {{kKeyYuy2, 640, 480, 30}, 1 - 1},      // exact size, key differs from none
        {{kKeyMjpeg, 640, 480, 30}, 1 - 1 - 2}, // compressed costs more
        {{kKeyOther, 640, 480, 30}, 1 - 1 - 2},
        {{kKeyYuy2, 1280, 720, 10}, -2 + 0.5 - 1 - 1}, // slow, larger, other aspect
        {{kKeyYuy2, 320, 240, 30}, -1 - 1},
        {{kKeyYuy2, 800, 600, 25}, 0.5 - 1},
        {{kKeyYuy2, 640, 360, 30}, -1 - 1 - 1}, // narrower and shorter ratio
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(scoreCaptureFormat(c.entry, 640, 480, 25, none), c.score)
            << c.entry.key << " " << c.entry.width << "x" << c.entry.height;
    // With the key matching, the same mode that scored 0 above keeps its full point for the exact
    // size.
    EXPECT_DOUBLE_EQ(scoreCaptureFormat({kKeyYuy2, 640, 480, 30}, 640, 480, 25, kKeyYuy2), 1);

    // Ties go to the first entry.
    const std::vector<CaptureFormatEntry> tie = {{kKeyYuy2, 640, 480, 30}, {kKeyYuy2, 640, 480, 60}};
    // Both score 0: a rate above the wanted one earns nothing, so 60 does not beat 30.
    EXPECT_EQ(chooseCaptureFormat(tie, 640, 480, 25, none), 0);
    EXPECT_EQ(chooseCaptureFormat({}, 640, 480, 25, none), -1);
    EXPECT_EQ(libraryCodeForFormatKey(kKeyYuy2), kFormatYuy2);
    EXPECT_EQ(libraryCodeForFormatKey(kKeyMjpeg), kFormatNone);
    EXPECT_EQ(formatKeyForLibraryCode(kFormatRgb16), kKeyRgb565);
}

// Each row is settled by another rule. The laptop's YUYV 640 x 480 scores 0 against -2 for the
// same size in MJPG; the slow camera's 800 x 600 beats its 640 x 480 by -0.5 to -2; the infrared
// mode scores -7 but is the only one, so it is still chosen.
TEST(CameraReset, ProbesTheFirstCaptureNodeAndGrabsOneFrame)
{
    struct Case {
        const char* listing;
        bool delivers;
        int ret, width, height, fps, format;
    };
    const std::vector<Case> cases = {
        {kLaptopCamera, true, 1, 640, 480, 30, kFormatYuy2},
        {kSlowCamera, true, 1, 800, 600, 25, kFormatYuy2},
        {kLaptopCamera, false, 0, 640, 480, 30, kFormatYuy2},  // no frame within a second
        {kInfraredCamera, true, 0, 640, 360, 15, kFormatNone}, // a frame, but of no known format
    };
    for (const Case& c : cases) {
        // Listed ahead of the capture node, so the expected path /dev/video2 shows that the reset
        // does not simply take the first node it is given.
        RecordedNode metadata{"/dev/video1", "Integrated Camera", false, "", false, false, nullptr};
        RecordedNode capture{"/dev/video2", "Integrated Camera", true, c.listing, false, false, nullptr};
        // Without a frame function the device has nothing to deliver, which makes the row that
        // ends with ret 0 but a complete mode.
        if (c.delivers)
            capture.frame = frameOfChosenSize;
        platform::RecordedV4l2Backend backend({metadata, capture});
        PreAllocBuffers pool(kPipelineBufferCount, kPipelineBufferSize);
        const CameraResetResult result = CameraReset(backend).reset(pool, {}, kWanted);
        EXPECT_EQ(result.ret, c.ret) << c.listing;
        EXPECT_EQ(result.width, c.width);
        EXPECT_EQ(result.height, c.height);
        EXPECT_EQ(result.fps, c.fps);
        EXPECT_EQ(result.format, c.format);
        EXPECT_EQ(result.devicePath, "/dev/video2");
        EXPECT_EQ(result.friendlyName, "Integrated Camera");
        // Holds for every row, whether or not a frame was copied into a pool buffer.
        EXPECT_EQ(pool.freeCount(), kPipelineBufferCount);
    }
}

TEST(CameraReset, EndsQuietlyWithoutACameraOrAStream)
{
    PreAllocBuffers pool(2, 64);
    platform::RecordedV4l2Backend empty({});
    EXPECT_EQ(CameraReset(empty).reset(pool, {}, kWanted).ret, 0);

    // The format is set before streaming begins, so this node ends with ret 0 and yet a width of
    // 640.
    RecordedNode refusing{"/dev/video0", "Cam", true, kLaptopCamera, false, true, frameOfChosenSize};
    platform::RecordedV4l2Backend backend({refusing});
    const CameraResetResult result = CameraReset(backend).reset(pool, {}, kWanted);
    EXPECT_EQ(result.ret, 0);
    EXPECT_EQ(result.width, 640);
    // The grab does not fit a 64-byte pool buffer either way; nothing is held.
    EXPECT_EQ(pool.freeCount(), 2u);
}

} // namespace capturon::test
