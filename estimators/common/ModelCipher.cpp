/*
 * Encrypts or decrypts model data with AES-256, block by block, in the buffer it was given.
 * decryptModelFile reads a whole file into memory and passes it to transformModelBlocks; on
 * failure it leaves the output empty and prints one fixed message.
 */
#include "ModelCipher.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace estimators {

namespace {
constexpr size_t kBlockSize = 16;
}

bool transformModelBlocks(std::vector<uint8_t>& data, const ModelKey& key, CipherDirection direction)
{
    // For 47 bytes this gives 32: two blocks are transformed and the last 15 bytes stay untouched.
    const size_t wholeBytes = data.size() - data.size() % kBlockSize;
    if (wholeBytes == 0)
        return true;
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                            &EVP_CIPHER_CTX_free);
    if (!context)
        return false;
    const int encrypt = direction == CipherDirection::Encrypt ? 1 : 0;
    if (EVP_CipherInit_ex(context.get(), EVP_aes_256_ecb(), nullptr, key.data(), nullptr, encrypt) != 1)
        return false;
    // With padding on, OpenSSL would hold back the last block when decrypting, and the written
    // count below would not match.
    EVP_CIPHER_CTX_set_padding(context.get(), 0);
    // ECB handles each block on its own, so transforming in place is safe.
    size_t done = 0;
    while (done < wholeBytes) {
        // The cap of 1 << 20 fits an int and is a multiple of 16, so no block is split between
        // calls.
        const int chunk = static_cast<int>(std::min<size_t>(wholeBytes - done, 1 << 20));
        int written = 0;
        if (EVP_CipherUpdate(context.get(), data.data() + done, &written, data.data() + done, chunk) != 1 ||
            written != chunk)
            return false;
        done += static_cast<size_t>(chunk);
    }
    return true;
}

bool decryptModelFile(const std::string& path, const ModelKey& key, std::vector<uint8_t>& plain)
{
    plain.clear();
    std::unique_ptr<FILE, decltype(&std::fclose)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    bool ok = file != nullptr;
    uint8_t buffer[1 << 16];
    while (ok) {
        const size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
        plain.insert(plain.end(), buffer, buffer + got);
        // A short read means end of file or an error, and ferror tells them apart.
        if (got < sizeof buffer) {
            // A directory opens but fails to read.
            ok = std::ferror(file.get()) == 0;
            break;
        }
    }
    if (ok && transformModelBlocks(plain, key, CipherDirection::Decrypt))
        return true;
    plain.clear();
    std::printf("Can not open fin file.\n");
    std::fflush(stdout);
    return false;
}

} // namespace estimators
