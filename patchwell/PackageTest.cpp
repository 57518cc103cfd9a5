/*
 * Checks the digest functions and the unpacker against archives built at run time, by makeZip for
 * ordinary and hostile entries and by minizip directly for a very large one. Each test works in
 * its own TempDir and unpacks below it. The refusal tests look at the output folder as well as the
 * result code, because a package refused during listing must leave nothing behind.
 */
#include "Package.h"

#include "PatchwellTestSupport.h"

#include <gtest/gtest.h>
#include <minizip/zip.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>

namespace patchwell::test {

namespace fs = std::filesystem;

namespace {

// The same local time that makeZip stamps on its entries, 15 June 2021 at 10:30. Both this and the
// unpacker go through mktime, so the comparison holds in any time zone.
std::time_t entryTime()
{
    std::tm tm{};
    tm.tm_year = 2021 - 1900;
    tm.tm_mon = 5;
    tm.tm_mday = 15;
    tm.tm_hour = 10;
    tm.tm_min = 30;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

TEST(PackageChecksum, ComparesTheSha256OfTheFile)
{
    TempDir dir;
    const std::string file = dir.path() + "/package.zip";
    writeFile(file, "abc");
    const std::string digest = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    EXPECT_EQ(sha256Hex(file), digest);
    EXPECT_TRUE(packageMatchesChecksum(file, digest));
    EXPECT_TRUE(
        packageMatchesChecksum(file, "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"));
    EXPECT_FALSE(packageMatchesChecksum(file, ""));
    // Still 64 hexadecimal digits, but shifted by one, so the length alone cannot decide the
    // result.
    EXPECT_FALSE(packageMatchesChecksum(file, digest.substr(1) + "0"));
    EXPECT_FALSE(packageMatchesChecksum(dir.path() + "/missing.zip", digest));
}

TEST(PackageUnpack, WritesFilesFoldersModesAndEntryTimes)
{
    TempDir dir;
    const std::string zip = dir.path() + "/package.zip";
    // The modes include the file type: 0100000 marks a regular file and 040000 a folder.
    // "sub/deeper/notes.txt" has no folder records, so its parents must be created on the way.
    makeZip(zip, {{"Patchwell", "#!/bin/sh\n", 0100755},
                  {"tool", "#!/bin/sh\n", 0106777}, // set-id and writable by all: neither survives
                  {"sub/deeper/notes.txt", "hello"},
                  {"empty/", "", 040755},
                  {"./dot/file.txt", "dot"}});
    const std::string out = dir.path() + "/out/";
    fs::create_directories(out);
    ASSERT_EQ(unpackPackage(zip, out), UnpackResult::Ok);

    EXPECT_EQ(readFile(out + "sub/deeper/notes.txt"), "hello");
    EXPECT_EQ(readFile(out + "dot/file.txt"), "dot");
    EXPECT_TRUE(fs::is_directory(out + "empty"));
    struct stat st {};
    ASSERT_EQ(::stat((out + "Patchwell").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    EXPECT_EQ(st.st_mtime, entryTime());
    ASSERT_EQ(::stat((out + "tool").c_str(), &st), 0);
    // The mask is wider than the one used for "Patchwell" so that surviving set-id bits would
    // show.
    EXPECT_EQ(st.st_mode & 07777, 0755u);
}

// Zeros from a single entry, compressed with minizip: about 1000 to 1.
void makeZeroBomb(const std::string& path, std::uint64_t megabytes)
{
    // A failing ASSERT returns only from this helper; the calling test goes on.
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr);
    zip_fileinfo info{};
    ASSERT_EQ(
        zipOpenNewFileInZip64(zip, "zeros.bin", &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9, 1),
        ZIP_OK);
    const std::vector<char> block(1 << 20, 0);
    for (std::uint64_t i = 0; i < megabytes; ++i)
        ASSERT_EQ(zipWriteInFileInZip(zip, block.data(), static_cast<unsigned>(block.size())), ZIP_OK);
    ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
    ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

TEST(PackageUnpack, RefusesPackagesThatUnpackToTooMuch)
{
    TempDir dir;
    const std::string bomb = dir.path() + "/bomb.zip";
    makeZeroBomb(bomb, 200);
    // Makes sure the ratio rule is what refuses the package: less than 1 MiB compressed allows
    // less than 100 MiB, while the entry declares 200 MiB, still under the default total of 1 GiB.
    ASSERT_LT(fs::file_size(bomb), 1u << 20);
    const std::string out = dir.path() + "/out/";
    fs::create_directories(out);
    EXPECT_EQ(unpackPackage(bomb, out), UnpackResult::TooLarge);
    EXPECT_TRUE(fs::is_empty(out));

    // Entries that are each fine but together exceed the total.
    std::string noise;
    // A fixed seed gives the same letters on every run. Unsigned arithmetic wraps by definition,
    // and the top byte is used because the low bits of such a generator repeat quickly.
    for (unsigned x = 1; noise.size() < 40000; x = x * 1103515245u + 12345u)
        noise += static_cast<char>('a' + (x >> 24) % 26);
    const std::string many = dir.path() + "/many.zip";
    makeZip(many, {{"a", noise}, {"b", noise}, {"c", noise}});
    // The free allowance of 1 MiB covers each 40000-byte entry, leaving only the total to fail:
    // after two entries 20000 bytes remain and the third needs 40000. That happens during listing,
    // so "a" and "b" are not written either.
    const UnpackLimits tight{100000, 100, 1 << 20};
    EXPECT_EQ(unpackPackage(many, out, tight), UnpackResult::TooLarge);
    EXPECT_TRUE(fs::is_empty(out));
    // Three times 40000 is exactly the limit, which is still allowed.
    EXPECT_EQ(unpackPackage(many, out, UnpackLimits{120000, 100, 1 << 20}), UnpackResult::Ok);
}

struct BadPackage {
    const char* label;
    std::vector<ZipEntry> entries;
    UnpackResult expected;
};

// GoogleTest finds this by argument type and prints the label instead of the raw bytes of the
// struct.
void PrintTo(const BadPackage& c, std::ostream* os)
{
    *os << c.label;
}

class PackageUnpackRefuses : public ::testing::TestWithParam<BadPackage> {};

// The bad entry comes after a good one in each package, so an unpacker that wrote while still
// checking would leave good.txt behind.
TEST_P(PackageUnpackRefuses, WithoutWritingAnything)
{
    TempDir dir;
    const std::string zip = dir.path() + "/package.zip";
    makeZip(zip, GetParam().entries);
    // Nested deep enough for the escapes to land inside the TempDir, where they can be seen:
    // "../evil.txt" would reach /a/b and "sub/../../../evil.txt" would reach /a.
    const std::string out = dir.path() + "/a/b/out/";
    fs::create_directories(out);
    EXPECT_EQ(unpackPackage(zip, out), GetParam().expected);
    EXPECT_TRUE(fs::is_empty(out));
    for (const char* outside : {"/a/b/evil.txt", "/a/evil.txt", "/evil.txt"})
        EXPECT_FALSE(fs::exists(dir.path() + outside)) << outside;
}

// The "link" case has the symbolic link type 0120000 in its mode and the link's target as content.
// The labels become part of the test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Entries, PackageUnpackRefuses,
    ::testing::Values(
        BadPackage{"parent", {{"good.txt", "x"}, {"../evil.txt", "x"}}, UnpackResult::UnsafeEntry},
        BadPackage{
            "nestedParent", {{"good.txt", "x"}, {"sub/../../../evil.txt", "x"}}, UnpackResult::UnsafeEntry},
        BadPackage{"backslashParent", {{"good.txt", "x"}, {"..\\evil.txt", "x"}}, UnpackResult::UnsafeEntry},
        BadPackage{"absolute", {{"good.txt", "x"}, {"/tmp/evil.txt", "x"}}, UnpackResult::UnsafeEntry},
        BadPackage{"drive", {{"good.txt", "x"}, {"C:/evil.txt", "x"}}, UnpackResult::UnsafeEntry},
        BadPackage{
            "link", {{"good.txt", "x"}, {"evil.txt", "/etc/passwd", 0120777}}, UnpackResult::UnsafeEntry}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(PackageUnpack, DamagedArchivesAreRefused)
{
    TempDir dir;
    const std::string zip = dir.path() + "/package.zip";
    makeZip(zip, {{"Patchwell", std::string(4096, 'p')}, {"data.bin", std::string(20000, 'd')}});
    const std::string whole = readFile(zip);

    const std::string truncated = dir.path() + "/truncated.zip";
    // The central directory sits at the end of a zip, so cutting off the second half removes it
    // and opening fails.
    writeFile(truncated, whole.substr(0, whole.size() / 2));
    EXPECT_EQ(unpackPackage(truncated, dir.path() + "/t/"), UnpackResult::CannotOpen);

    const std::string notZip = dir.path() + "/text.zip";
    writeFile(notZip, "<html>not found</html>");
    EXPECT_EQ(unpackPackage(notZip, dir.path() + "/n/"), UnpackResult::CannotOpen);

    // Compressed bytes damaged behind an intact directory: the CRC or inflate check catches it.
    std::string damaged = whole;
    // A local file header has 30 fixed bytes followed by the name, here 9 characters, so the
    // compressed data begins at offset 39.
    const size_t dataStart = 30 + std::string("Patchwell").size();
    // XOR with a non-zero value changes each of the eight bytes, whatever they were.
    for (size_t i = dataStart; i < dataStart + 8; ++i)
        damaged[i] = static_cast<char>(damaged[i] ^ 0x5a);
    const std::string damagedZip = dir.path() + "/damaged.zip";
    writeFile(damagedZip, damaged);
    fs::create_directories(dir.path() + "/d/");
    EXPECT_EQ(unpackPackage(damagedZip, dir.path() + "/d/"), UnpackResult::Corrupt);
}

} // namespace

} // namespace patchwell::test
