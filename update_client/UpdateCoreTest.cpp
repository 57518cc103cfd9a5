/*
 * Checks version comparison, handle parsing and the family name lookup, mostly through tables of
 * inputs and expected results. The first two are plain string calls. The lookup tests build a
 * small directory tree in a temporary folder and pass it as the root, so the machine's own
 * firmware data plays no part.
 */
#include "UpdateCore.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace update_client {
namespace {

TEST(UpdateCoreTest, ShoudUpdateComparesAgainstProgramVersion)
{
    struct Case {
        const char* newVersion;
        bool expected;
    };
    const Case cases[] = {
        {"1.0.41", true},
        {"1.0.40", false},
        {"1.0.39", false},
        {"1.1.0", true},
        {"2.0", true},
        {"1.0", false},
        {"1.0.40.9", false},
        {"1..0.41", true},
        {"1.0.100", true},
        {"1.0.041", true},
        {"0.9.99", false},
        // Malformed text never asks for a download.
        {"", false},
        {".", false},
        {"1.0.41-beta", false},
        {"v2.0", false},
        {"1.0.-41", false},
        {"1. 0.41", false},
        {"99999999999.0", false},
        {"1.0.41\n", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shoudUpdate(c.newVersion), c.expected) << '"' << c.newVersion << '"';
}

TEST(UpdateCoreTest, ShoudUpdateIsFalseWhenTheProgramVersionIsMalformed)
{
    EXPECT_FALSE(shoudUpdate("2.0", "1.0.x"));
    // The empty version gets to false another way: it parses to no parts, which leaves no position
    // to compare.
    EXPECT_FALSE(shoudUpdate("2.0", ""));
}

TEST(UpdateCoreTest, ParsesTheUpdaterHandleFromItsFirstLine)
{
    struct Case {
        const char* output;
        std::optional<std::uint64_t> expected;
    };
    // 1a2b is 4096 + 2560 + 32 + 11 = 6699. Sixteen f digits are the largest value that fits; a 1
    // with sixteen zeros is one more and overflows.
    const Case cases[] = {
        {"1a2b\n", 6699},
        {"1A2B", 6699},
        {"  00001a2b \r\n", 6699},
        {"ffffffffffffffff\n", UINT64_MAX},
        {"1a2b\ncurl return not ok 7\n", 6699},
        {"", std::nullopt},
        {"\n1a2b\n", std::nullopt},
        {"0\n", std::nullopt},
        {"ParamError\n", std::nullopt},
        {"1a2g\n", std::nullopt},
        {"0x1a2b\n", std::nullopt},
        {"-1\n", std::nullopt},
        {"1a 2b\n", std::nullopt},
        {"10000000000000000\n", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseUpdaterHandle(c.output), c.expected) << '"' << c.output << '"';
}

TEST(UpdateCoreTest, SystemFamilyNameFromFirmwareTables)
{
    const QString longName(80, QChar('x'));
    struct Case {
        std::optional<QByteArray> content; // nullopt: no file at all
        QString expected;
    };
    const Case cases[] = {
        {QByteArray("ThinkPad X1 Carbon 7th\n"), QStringLiteral("ThinkPad X1 Carbon 7th")},
        {QByteArray("  Latitude\t5420 \n\n"), QStringLiteral("Latitude 5420")},
        {QByteArray("Zen\x01\x1b[31mBook"), QStringLiteral("Zen [31mBook")},
        {longName.toUtf8(), QString(kMaxSystemFamilyLength, QChar('x'))},
        {QByteArray("\n"), QStringLiteral("Linux")},
        {QByteArray(), QStringLiteral("Linux")},
        {std::nullopt, QStringLiteral("Linux")},
    };
    for (const Case& c : cases) {
        platform::test::TempDir root("lumo-family");
        if (c.content) {
            const std::filesystem::path dir = std::filesystem::path(root.path()) / "sys/class/dmi/id";
            std::filesystem::create_directories(dir);
            // The temporary stream closes at the end of this statement, so the bytes are in the
            // file before the lookup reads it.
            std::ofstream(dir / "product_family", std::ios::binary) << c.content->toStdString();
        }
        EXPECT_EQ(systemFamilyName(QString::fromStdString(root.path())), c.expected)
            << c.content.value_or("<none>").toStdString();
    }
}

TEST(UpdateCoreTest, SystemFamilyNameFallsBackWhenTheFileIsUnreadable)
{
    platform::test::TempDir root("lumo-family");
    // A directory where the file should be cannot be read as text.
    std::filesystem::create_directories(std::filesystem::path(root.path()) /
                                        "sys/class/dmi/id/product_family");
    // Whether the open or the read fails, the name stays empty and the fallback is returned.
    EXPECT_EQ(systemFamilyName(QString::fromStdString(root.path())), QStringLiteral("Linux"));
}

} // namespace
} // namespace update_client
