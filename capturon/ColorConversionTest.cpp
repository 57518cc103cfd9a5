/*
 * These tests check the 24-bit colour converters, the bilinear scaler and the two pipeline stages
 * built on them against bytes worked out by hand or by a plain reference formula. The function
 * tests call a converter or scaler directly on small vectors. The stage tests go through StageRig:
 * init() with a config, accept() an input frame, produce() an output frame, compare it, then
 * release it. Expected values are exact to the byte, so a change in rounding fails here just as a
 * wrong channel order does.
 */
#include "ColorConversion.h"

#include "BilinearScaler24.h"
#include "Logger.h"
#include "PL_ColorConv.h"
#include "PL_Scale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace capturon::test {

using namespace capturon;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes convert(void (*fn)(const uint8_t*, uint8_t*, int, int, int), const Bytes& src, int w, int h, int target)
{
    // The 0xEE fill makes a byte the converter leaves unwritten show up as a mismatch in the
    // comparison.
    Bytes out(static_cast<size_t>(w) * h * 3, 0xEE);
    fn(src.data(), out.data(), w, h, target);
    return out;
}

// A pipeline of one stage under test with a pool of the given number of buffers.
template <typename Stage> struct StageRig {
    // Zero buffers gives a pool that cannot serve a frame, which the refusal test uses.
    explicit StageRig(uint64_t buffers = 4)
        : pipeline(std::make_unique<PreAllocBuffers>(buffers, kPipelineBufferSize))
    {
        stage.setPipeline(&pipeline);
    }
    // Wraps a frame of the given format and pixels as a one-frame material.
    FrameMaterial frame(int format, int w, int h, Bytes& pixels)
    {
        // The header lives in the rig and points into the caller's vector. The pixels must
        // therefore outlive the material, and a second call to frame() changes what an earlier
        // material shows.
        header = FrameHeader{format, pixels.data(), pixels.size(), w, h, 7, 8000};
        FrameMaterial material;
        material.kind = kMaterialFrame;
        material.payload = &header;
        return material;
    }
    Bytes output(FrameMaterial& out)
    {
        // Format 0 accepts whatever the stage made. The result is used without a null check, so
        // call this only after produce() has succeeded. The bytes are copied and stay valid after
        // the material is released.
        const FrameHeader* result = firstFrame(out, 0);
        return Bytes(result->data, result->data + result->size);
    }
    PipeLine pipeline;
    Stage stage;
    FrameHeader header{};
};

} // namespace

TEST(ColorConversion, Yuy2ToBothTargetsWithIntegerRounding)
{
    struct Case {
        Bytes yuy2;
        int width;
        Bytes bgr; // target 27
    };
    // Luma is used as it stands, so Y 16 with neutral chroma gives grey 16. The shift rounds
    // negative sums down: in the third case -12376 >> 8 is -49, not -48, so the second pixel's G
    // is 50 + 49 = 99.
    const std::vector<Case> cases = {
        {{16, 128, 16, 128}, 2, {16, 16, 16, 16, 16, 16}},
        // R clamps at 255; G = 255 - ((88*128 + 184*255 - 34816) >> 8) = 164.
        {{255, 128, 255, 255}, 2, {255, 164, 255, 255, 164, 255}},
        // U 255, V 0: B = 100 + 225 -> 255, G = 100 - ((22440 - 34816) >> 8) = 149, R = 100 - 180 -> 0.
        {{100, 255, 50, 0}, 2, {255, 149, 0, 255, 99, 0}},
        // An odd last pixel counts its missing V as neutral: Y 90, U 0 -> B = 90 - 228 -> 0, G = 90 + 44.
        {{16, 128, 16, 128, 90, 0}, 3, {16, 16, 16, 16, 16, 16, 0, 134, 90}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(convert(convertYuy2To24, c.yuy2, c.width, 1, 27), c.bgr);
        // Only even widths can be repeated, because an odd row ends in half a Y U Y V group and
        // the next copy would be read out of step.
        if (c.width % 2 == 0) {
            // Long rows take the eight-pixel path; it must agree to the last bit.
            Bytes longRow, expected;
            // Nine copies of two pixels make 18, which is two blocks of eight and a remainder of
            // two, so both loops and the step between them are covered.
            for (int i = 0; i < 9; ++i) {
                longRow.insert(longRow.end(), c.yuy2.begin(), c.yuy2.end());
                expected.insert(expected.end(), c.bgr.begin(), c.bgr.end());
            }
            EXPECT_EQ(convert(convertYuy2To24, longRow, 9 * c.width, 1, 27), expected);
        }
        Bytes rgb = c.bgr;
        // The other target differs only in byte order, so its expected bytes come from exchanging
        // the first and third byte of each pixel.
        for (size_t i = 0; i < rgb.size(); i += 3)
            std::swap(rgb[i], rgb[i + 2]);
        EXPECT_EQ(convert(convertYuy2To24, c.yuy2, c.width, 1, 29), rgb);
    }
}

TEST(ColorConversion, PackedInputsToBothTargets)
{
    Bytes bgra, bgr, rgb24;
    for (uint8_t i = 0; i < 11; ++i) { // long enough for the shuffle path and its tail
        // The fourth byte, 40, appears in neither expected row, so a converter that let alpha
        // through would shift the pixels after it.
        bgra.insert(bgra.end(), {uint8_t(10 + i), uint8_t(20 + i), uint8_t(30 + i), 40});
        bgr.insert(bgr.end(), {uint8_t(10 + i), uint8_t(20 + i), uint8_t(30 + i)});
        rgb24.insert(rgb24.end(), {uint8_t(30 + i), uint8_t(20 + i), uint8_t(10 + i)});
    }
    EXPECT_EQ(convert(convertBgra32To24, bgra, 11, 1, 27), bgr);
    EXPECT_EQ(convert(convertBgra32To24, bgra, 11, 1, 29), rgb24);
    const Bytes rgb = {1, 2, 3, 4, 5, 6};
    // Two rows of one pixel: rows follow each other without padding, so the second starts at byte
    // 3. Target 29 already has the source's order and must come out unchanged.
    EXPECT_EQ(convert(convertRgb24To24, rgb, 1, 2, 27), (Bytes{3, 2, 1, 6, 5, 4}));
    EXPECT_EQ(convert(convertRgb24To24, rgb, 1, 2, 29), rgb);
}

TEST(ColorConvStage, ConvertsTheFirstSupportedFrameIntoAPoolBuffer)
{
    StageRig<PL_ColorConv> rig;
    ColorConvConfig config{29};
    ASSERT_TRUE(rig.stage.init(&config));
    Bytes bgra = {10, 20, 30, 40, 50, 60, 70, 80};
    FrameMaterial in = rig.frame(34, 1, 2, bgra);
    ASSERT_TRUE(rig.stage.accept(in));
    EXPECT_TRUE(rig.stage.accept(in)); // already pending: nothing new is made
    FrameMaterial out;
    ASSERT_TRUE(rig.stage.produce(out));
    // Asking for format 29 also checks the format written in the new header, since a frame of
    // another format would give null.
    const FrameHeader* header = firstFrame(out, 29);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->width, 1);
    EXPECT_EQ(header->height, 2);
    // The capture time comes from the source header; the 7 was set by the rig's frame().
    EXPECT_EQ(header->seconds, 7);
    EXPECT_EQ(header->data, reinterpret_cast<const uint8_t*>(header) + kFrameHeaderSize);
    EXPECT_EQ(rig.output(out), (Bytes{30, 20, 10, 70, 60, 50}));
    // The material is released while the rig, which owns the pipeline and its pool, still exists.
    releaseMaterial(out);
}

// Every packed source the camera may push reaches either target with its colours in place.
TEST(ColorConvStage, EveryPackedSourceReachesBothTargets)
{
    struct Case {
        int format;
        Bytes pixel; // red 30, green 20, blue 10
    };
    for (const Case& c : {Case{29, {30, 20, 10}}, Case{27, {10, 20, 30}}, Case{34, {10, 20, 30, 40}}}) {
        for (const auto& [target, expected] :
             {std::pair{27, Bytes{10, 20, 30}}, std::pair{29, Bytes{30, 20, 10}}}) {
            // A fresh rig for each of the six pairs keeps a target or a pending frame from
            // carrying over to the next.
            StageRig<PL_ColorConv> rig;
            ColorConvConfig config{target};
            ASSERT_TRUE(rig.stage.init(&config));
            Bytes pixels = c.pixel;
            FrameMaterial in = rig.frame(c.format, 1, 1, pixels);
            ASSERT_TRUE(rig.stage.accept(in)) << c.format << " to " << target;
            FrameMaterial out;
            ASSERT_TRUE(rig.stage.produce(out));
            EXPECT_EQ(rig.output(out), expected) << c.format << " to " << target;
            releaseMaterial(out);
        }
    }
}

TEST(ColorConvStage, RefusesWhatItCannotConvert)
{
    struct Case {
        int target;
        int format;
        uint64_t poolBuffers;
    };
    // NV12, an unknown format, an unsupported target, an exhausted pool.
    for (Case c : {Case{29, 20, 4}, Case{29, 18, 4}, Case{31, 34, 4}, Case{27, 34, 0}}) {
        StageRig<PL_ColorConv> rig(c.poolBuffers);
        ColorConvConfig config{c.target};
        // The result is not checked because init() only stores the target; an unsupported one is
        // refused later, in accept().
        rig.stage.init(&config);
        // Four bytes per pixel is enough for each format listed, so a short frame is never the
        // reason for the refusal.
        Bytes pixels(64 * 64 * 4, 9);
        FrameMaterial in = rig.frame(c.format, 64, 64, pixels);
        EXPECT_FALSE(rig.stage.accept(in)) << c.target << " " << c.format;
        FrameMaterial out;
        EXPECT_FALSE(rig.stage.produce(out));
    }
}

TEST(Scaling, TargetSizeFollowsTheAspectRatio)
{
    struct Case {
        ScaleConfig config;
        int sw, sh, tw, th;
    };
    // A zero side is derived from the other: 480 * 1280 / 720 = 853.3 gives 853, and 640 * 720 /
    // 1280 gives 360. When both sides are set they are used as they are, even if the picture is
    // distorted.
    for (Case c : {Case{{0, 480}, 1280, 720, 853, 480}, Case{{640, 0}, 1280, 720, 640, 360},
                   Case{{320, 240}, 1280, 720, 320, 240}, Case{{0, 480}, 640, 480, 640, 480}}) {
        int w = 0, h = 0;
        scaledSize(c.config, c.sw, c.sh, w, h);
        EXPECT_EQ(w, c.tw);
        EXPECT_EQ(h, c.th);
    }
}

TEST(Scaling, UpscaleMixesNeighboursAndKeepsTheCorner)
{
    // 2 x 2, one value per pixel repeated over the three bytes.
    const Bytes src = {0, 0, 0, 100, 100, 100, 200, 200, 200, 50, 50, 50};
    Bytes out(4 * 4 * 3);
    scaleBilinear24(src.data(), 2, 2, out.data(), 4, 4);
    // One byte stands for the whole pixel here because its three bytes are equal.
    auto at = [&](int row, int col) { return int(out[(row * 4 + col) * 3]); };
    // A target index divided by the scale factor gives the source position. With factor 2, column
    // 1 reads position 0.5, and column 3 reads 1.5, whose right neighbour would be column 2 and is
    // held at column 1.
    EXPECT_EQ(at(0, 0), 0);
    EXPECT_EQ(at(0, 1), 50);  // halfway to 100
    EXPECT_EQ(at(1, 0), 100); // halfway to 200
    EXPECT_EQ(at(1, 1), 87);  // (0 + 100 + 200 + 50) / 4 = 87.5, truncated
    EXPECT_EQ(at(0, 3), 100); // past the last column: the last column
    EXPECT_EQ(at(3, 3), 50);
    EXPECT_EQ(at(3, 0), 200);
}

TEST(Scaling, NeverReadsOutsideTheSource)
{
    struct Case {
        int sw, sh, tw, th;
    };
    // The 641 x 481 case reaches just past the last source pixel: column 640 maps to 640 * 640 /
    // 641 = 639.002, so its right neighbour, 640, has to be clamped.
    for (Case c : {Case{2, 2, 4, 4}, Case{1, 1, 5, 3}, Case{3, 1, 7, 5}, Case{1280, 720, 853, 480},
                   Case{7, 5, 3, 2}, Case{640, 480, 641, 481}, Case{5, 3, 5, 3}}) {
        // Exactly sized heap blocks, so a stray read or write trips the address sanitizer.
        std::unique_ptr<uint8_t[]> src(new uint8_t[size_t(c.sw) * c.sh * 3]);
        for (size_t i = 0; i < size_t(c.sw) * c.sh * 3; ++i)
            src[i] = static_cast<uint8_t>(i * 7);
        std::unique_ptr<uint8_t[]> dst(new uint8_t[size_t(c.tw) * c.th * 3]);
        scaleBilinear24(src.get(), c.sw, c.sh, dst.get(), c.tw, c.th);
        // Target pixel 0 maps to source position 0 with no fraction, so it keeps its value at any
        // size.
        EXPECT_EQ(dst[0], src[0]);
        if (c.sw == c.tw && c.sh == c.th) { // same size is a copy
            EXPECT_EQ(0, std::memcmp(src.get(), dst.get(), size_t(c.sw) * c.sh * 3));
        }
    }
}

namespace {

// The bilinear formula written out plainly, one byte at a time, in single precision.
Bytes referenceScale(const uint8_t* src, int sw, int sh, int tw, int th)
{
    Bytes out(size_t(tw) * th * 3);
    // Single precision and this order of operations are part of the expected result: a sum that
    // lands just on the other side of a whole number truncates to a different byte.
    const float fy = float(th) / float(sh), fx = float(tw) / float(sw);
    for (int i = 0; i < th; ++i) {
        const float y = float(i) / fy;
        // Both indexes are clamped, so on the last row or column the two neighbours are the same
        // pixel and a one-pixel side works too.
        const int y0 = std::min(int(y), sh - 1), y1 = std::min(y0 + 1, sh - 1);
        const float dy = y - float(int(y));
        for (int j = 0; j < tw; ++j) {
            const float x = float(j) / fx;
            const int x0 = std::min(int(x), sw - 1), x1 = std::min(x0 + 1, sw - 1);
            const float dx = x - float(int(x));
            for (int k = 0; k < 3; ++k) {
                auto at = [&](int row, int col) { return float(src[(size_t(row) * sw + col) * 3 + k]); };
                const float sum = at(y0, x0) * ((1 - dx) * (1 - dy)) + at(y0, x1) * (dx * (1 - dy)) +
                                  at(y1, x0) * ((1 - dx) * dy) + at(y1, x1) * (dx * dy);
                // The cast drops the fraction: four equal weights on 0, 100, 200 and 50 give 87.5,
                // stored as 87.
                out[(size_t(i) * tw + j) * 3 + k] = uint8_t(sum);
            }
        }
    }
    return out;
}

} // namespace

TEST(Scaling, EveryPathGivesTheFormulasBytes)
{
    struct Case {
        int sw, sh, tw, th;
    };
    // Wide rows, rows that end in a partial vector, upscales, strong downscales and one-pixel
    // sides, through each instruction set; one scaler serves all sizes, so it must also notice
    // each change of size.
    using Simd = BilinearScaler24::Simd;
    for (Simd simd : {Simd::Avx2, Simd::Ssse3, Simd::Plain}) {
        SCOPED_TRACE(int(simd));
        BilinearScaler24 scaler(simd);
        // The seed restarts for each instruction set, so all get the same pictures, but runs on
        // between sizes. The repeated first size therefore brings new pixels, and output kept from
        // the previous call would be noticed.
        uint32_t seed = 12345;
        for (Case c : {Case{1280, 720, 853, 480}, Case{1280, 720, 853, 480}, Case{640, 480, 641, 481},
                       Case{97, 61, 300, 200}, Case{1280, 720, 320, 180}, Case{1920, 1080, 853, 480},
                       Case{1000, 3, 37, 9}, Case{50, 50, 17, 17}, Case{1, 1, 5, 3}, Case{1, 40, 33, 7},
                       Case{40, 1, 7, 33}, Case{33, 21, 1, 1}, Case{6, 2, 21, 5}, Case{640, 480, 640, 480}}) {
            SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " -> " << c.tw << "x" << c.th);
            std::unique_ptr<uint8_t[]> src(new uint8_t[size_t(c.sw) * c.sh * 3]);
            for (size_t i = 0; i < size_t(c.sw) * c.sh * 3; ++i) {
                seed = seed * 1664525u + 1013904223u;
                // The top byte is taken because the low bits of such a generator repeat after
                // short periods.
                src[i] = uint8_t(seed >> 24);
            }
            std::unique_ptr<uint8_t[]> dst(new uint8_t[size_t(c.tw) * c.th * 3]);
            scaler.scale(src.get(), c.sw, c.sh, dst.get(), c.tw, c.th);
            const Bytes expected = referenceScale(src.get(), c.sw, c.sh, c.tw, c.th);
            EXPECT_EQ(0, std::memcmp(expected.data(), dst.get(), expected.size()));
        }
    }
}

TEST(ScaleStage, InitRulesAndOutputFrame)
{
    std::vector<std::string> lines;
    logger().setSink([&](const std::string& line) { lines.push_back(line); });
    // With the lowest threshold no message is filtered, so the count below covers whatever both
    // init() calls log.
    logger().setThreshold(kLogVerbose);
    StageRig<PL_Scale> rig;
    ScaleConfig none{0, 0};
    EXPECT_FALSE(rig.stage.init(&none));
    ScaleConfig byHeight{0, 4};
    EXPECT_TRUE(rig.stage.init(&byHeight));
    // The sink refers to the local vector, so it has to be removed before the test returns.
    logger().setSink({});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("[INF] -- pl_scale:"), std::string::npos);
    EXPECT_NE(lines[0].find("\tPL_Scale toWidth keep ratio to toHeight"), std::string::npos);

    // Eight bytes is the right size for 2 x 2 YUY2, which leaves the format as the reason for
    // refusal.
    Bytes yuy2(8, 128);
    FrameMaterial wrongFormat = rig.frame(22, 2, 2, yuy2);
    EXPECT_FALSE(rig.stage.accept(wrongFormat));

    Bytes bgr = {0, 0, 0, 100, 100, 100, 200, 200, 200, 50, 50, 50};
    FrameMaterial in = rig.frame(27, 2, 2, bgr);
    ASSERT_TRUE(rig.stage.accept(in));
    FrameMaterial out;
    ASSERT_TRUE(rig.stage.produce(out));
    const FrameHeader* header = firstFrame(out, 27);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->width, 4);
    EXPECT_EQ(header->height, 4);
    EXPECT_EQ(header->size, 48u);
    // Pixel 5 of a four-wide frame is row 1, column 1, the point where all four source pixels mix
    // equally.
    EXPECT_EQ(rig.output(out)[3 * 5], 87);
    releaseMaterial(out);
}

} // namespace capturon::test
