/*
 * Checks the model cipher against a known AES result, in round trips through files and on
 * unreadable paths, then checks where the key comes from. The key tests follow the order of
 * precedence: built-in default, settings file, environment variable.
 */
#include "ModelCipher.h"

#include "TestNetworks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace estimators::test {

using namespace estimators;
using namespace estimators::test;

namespace {

// Gives 3, 10, 17 and so on, modulo 256. The sequence repeats after 256 bytes, so the blocks of
// the short test data all differ.
std::vector<uint8_t> pattern(size_t length)
{
    std::vector<uint8_t> data(length);
    for (size_t i = 0; i < length; ++i)
        data[i] = static_cast<uint8_t>(i * 7 + 3);
    return data;
}

TEST(ModelCipher, EncryptsWholeBlocksWithAes256Ecb)
{
    // FIPS-197 appendix C.3, twice: ECB gives the same ciphertext for each equal block.
    ModelKey key{};
    for (int i = 0; i < 32; ++i)
        key[i] = static_cast<uint8_t>(i);
    std::vector<uint8_t> data;
    // Each block holds the bytes 00, 11, 22 up to ff, since 15 * 0x11 is 255.
    for (int block = 0; block < 2; ++block)
        for (int i = 0; i < 16; ++i)
            data.push_back(static_cast<uint8_t>(i * 0x11));
    ASSERT_TRUE(transformModelBlocks(data, key, CipherDirection::Encrypt));
    const uint8_t expected[16] = {0x8e, 0xa2, 0xb7, 0xca, 0x51, 0x67, 0x45, 0xbf,
                                  0xea, 0xfc, 0x49, 0x90, 0x4b, 0x49, 0x60, 0x89};
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(data[i], expected[i % 16]) << i;
}

TEST(ModelCipher, FileKeepsItsLengthAndItsPartialTail)
{
    const platform::test::TempDir dir("lumo-estimators");
    const ModelKey key = modelKeyFromPassphrase("QUILTBRAVEMX");
    // The lengths sit around the block limits: 0 has nothing to transform, 15 is all tail, 17 is
    // one block and one byte, and 47 is two blocks and 15 bytes.
    for (size_t length : {0u, 1u, 15u, 16u, 17u, 47u, 48u}) {
        SCOPED_TRACE(length);
        const std::vector<uint8_t> plain = pattern(length);
        std::vector<uint8_t> encrypted = plain;
        ASSERT_TRUE(transformModelBlocks(encrypted, key, CipherDirection::Encrypt));
        ASSERT_EQ(encrypted.size(), length);
        const size_t whole = length / 16 * 16;
        EXPECT_TRUE(std::equal(plain.begin() + whole, plain.end(), encrypted.begin() + whole));
        if (whole > 0) {
            EXPECT_FALSE(std::equal(plain.begin(), plain.begin() + whole, encrypted.begin()));
        }

        const std::string path = dir.path() + "/m.binen";
        writeFileBytes(path, std::string(encrypted.begin(), encrypted.end()));
        // The stray 42 shows that old content is removed before the file is read in.
        std::vector<uint8_t> decrypted{42};
        ASSERT_TRUE(decryptModelFile(path, key, decrypted));
        EXPECT_EQ(decrypted, plain);
    }
}

TEST(ModelCipher, UnreadableFileFailsWithMessage)
{
    const platform::test::TempDir dir("lumo-estimators");
    // The second path is the directory itself, which covers failure while reading as well as
    // failure to open.
    for (const std::string& path : {dir.path() + "/missing.xmlen", dir.path()}) {
        std::vector<uint8_t> out{1, 2, 3};
        testing::internal::CaptureStdout();
        EXPECT_FALSE(decryptModelFile(path, configuredModelKey(), out));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Can not open fin file.\n");
        EXPECT_TRUE(out.empty());
    }
}

class ModelKeySetting : public ModelFilesTest {
protected:
    void writeSettings(const std::string& text)
    {
        std::filesystem::create_directories(m_dir.path() + "/Tavrin");
        writeFileBytes(m_dir.path() + "/Tavrin/TavrinLumo.conf", text);
    }
};

TEST_F(ModelKeySetting, DefaultsToTheShippedPassphraseZeroPadded)
{
    // Value initialization zeroes the array, so the bytes after the copied characters stay zero as
    // the padding the test expects.
    ModelKey expected{};
    const std::string seed = "QUILTBRAVEMX";
    std::copy(seed.begin(), seed.end(), expected.begin());
    EXPECT_EQ(configuredModelKey(), expected);
    // A settings file without the key changes nothing.
    writeSettings("[config]\nmodelKey=other\n");
    EXPECT_EQ(configuredModelKey(), expected);
}

TEST_F(ModelKeySetting, SettingsFileThenEnvironmentOverrideIt)
{
    // The same name appears again under [other] to show that only the [models] section counts, and
    // the quotes must not become part of the key.
    writeSettings("[General]\nx=1\n\n[models]\nmodelKey=\"FROM FILE\"\n[other]\nmodelKey=no\n");
    EXPECT_EQ(configuredModelKey(), modelKeyFromPassphrase("FROM FILE"));
    // The settings file still holds its key here, so this proves that the environment wins when
    // both are set.
    setenv("TAVRIN_MODEL_KEY", "FROMENV", 1);
    EXPECT_EQ(configuredModelKey(), modelKeyFromPassphrase("FROMENV"));
}

} // namespace

} // namespace estimators::test
