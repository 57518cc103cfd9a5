/*
 * Encrypts and decrypts model data in place and reads encrypted model files straight into memory.
 * Both decrypt functions open a ModelFile, size their buffer from the length seen at opening, then
 * let readDecrypted fill that buffer and pass it to transformModelBlocks. A failure on the way
 * goes through failed(), which overwrites and empties the buffer, so callers never receive half a
 * model.
 */
#include "ModelCipher.h"

#include <openssl/evp.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace estimators {

namespace {
constexpr size_t kBlockSize = 16;
}

bool transformModelBlocks(std::vector<uint8_t>& data, const ModelKey& key, CipherDirection direction)
{
    return transformModelBlocks(data.data(), data.size(), key, direction);
}

// Fewer than 16 bytes count as success and stay untouched. For 40 bytes, 32 are transformed and
// the last 8 are left as they are.
bool transformModelBlocks(uint8_t* data, size_t size, const ModelKey& key, CipherDirection direction)
{
    const size_t wholeBytes = size - size % kBlockSize;
    if (wholeBytes == 0)
        return true;
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                            &EVP_CIPHER_CTX_free);
    if (!context)
        return false;
    const int encrypt = direction == CipherDirection::Encrypt ? 1 : 0;
    if (EVP_CipherInit_ex(context.get(), EVP_aes_256_ecb(), nullptr, key.data(), nullptr, encrypt) != 1)
        return false;
    // With padding on, decryption would hold back the last block and written would fall short of
    // chunk. Without it, and with whole blocks only, no final call is needed.
    EVP_CIPHER_CTX_set_padding(context.get(), 0);
    // ECB handles each block on its own, so transforming in place is safe.
    size_t done = 0;
    while (done < wholeBytes) {
        // The library takes lengths as int, so large models go through in pieces. A piece of 1 <<
        // 20 bytes is a multiple of 16, which keeps every update on a block boundary.
        const int chunk = static_cast<int>(std::min<size_t>(wholeBytes - done, 1 << 20));
        int written = 0;
        if (EVP_CipherUpdate(context.get(), data + done, &written, data + done, chunk) != 1 ||
            written != chunk)
            return false;
        done += static_cast<size_t>(chunk);
    }
    return true;
}

namespace {

// An open model file. Opening never waits (a FIFO in a model's place would block a plain open)
// and anything but a regular file is refused, with the reason on stderr.
class ModelFile {
public:
    // The type and size come from the open descriptor rather than from the path, so they describe
    // the very file that is read later. After a refusal isOpen() is false and size() stays 0.
    explicit ModelFile(const std::string& path)
        : m_path(path), m_fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC))
    {
        struct stat info {};
        if (m_fd < 0) {
            std::fprintf(stderr, "model file %s: %s\n", path.c_str(), std::strerror(errno));
        } else if (::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            std::fprintf(stderr, "model file %s is not a regular file\n", path.c_str());
            close();
        } else {
            m_size = static_cast<size_t>(info.st_size);
        }
    }
    ~ModelFile() { close(); }
    // A copy would close the same descriptor a second time.
    ModelFile(const ModelFile&) = delete;
    ModelFile& operator=(const ModelFile&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    size_t size() const { return m_size; }

    // Reads the size() bytes seen at opening into out and decrypts them there.
    bool readDecrypted(uint8_t* out, const ModelKey& key)
    {
        size_t done = 0;
        while (done < m_size) {
            const ssize_t got = ::read(m_fd, out + done, m_size - done);
            if (got < 0 && errno == EINTR)
                continue;
            // A result of zero means the file ended before m_size bytes. Going on would hand out a
            // buffer whose end was never read.
            if (got <= 0) {
                std::fprintf(stderr, "model file %s: %s\n", m_path.c_str(),
                             got < 0 ? std::strerror(errno) : "shorter than when it was opened");
                return false;
            }
            done += static_cast<size_t>(got);
        }
        return transformModelBlocks(out, m_size, key, CipherDirection::Decrypt);
    }

private:
    void close()
    {
        // Resetting the descriptor makes a second call harmless: the constructor closes a refused
        // file and the destructor calls this again.
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    std::string m_path;
    int m_fd;
    size_t m_size = 0;
};

bool failed(std::vector<uint8_t>& plain)
{
    // clear() alone would leave the decrypted bytes in the vector's storage, so they are
    // overwritten first.
    std::fill(plain.begin(), plain.end(), 0);
    plain.clear();
    std::printf("Can not open fin file.\n");
    std::fflush(stdout);
    return false;
}

} // namespace

// An empty file succeeds and gives an empty plain; judging the content is left to the caller.
bool decryptModelFile(const std::string& path, const ModelKey& key, std::vector<uint8_t>& plain)
{
    plain.clear();
    ModelFile file(path);
    if (!file.isOpen())
        return failed(plain);
    plain.resize(file.size());
    if (!file.readDecrypted(plain.data(), key))
        return failed(plain);
    return true;
}

ModelPairResult decryptModelPair(const std::string& descriptionPath, const std::string& weightsPath,
                                 const ModelKey& key, std::vector<uint8_t>& joined)
{
    joined.clear();
    ModelFile description(descriptionPath);
    if (!description.isOpen()) {
        failed(joined);
        return ModelPairResult::DescriptionFailed;
    }
    ModelFile weights(weightsPath);
    if (!weights.isOpen()) {
        failed(joined);
        return ModelPairResult::WeightsFailed;
    }
    // Both files are open by now, so their sizes are known and one allocation holds both halves.
    joined.resize(description.size() + weights.size());
    if (!description.readDecrypted(joined.data(), key)) {
        failed(joined);
        return ModelPairResult::DescriptionFailed;
    }
    // Each half is decrypted separately because its blocks count from its own start. With a
    // description of 20 bytes, bytes 16 to 19 are its plain tail and the weights' first block
    // starts at offset 20.
    if (!weights.readDecrypted(joined.data() + description.size(), key)) {
        failed(joined);
        return ModelPairResult::WeightsFailed;
    }
    return ModelPairResult::Ok;
}

} // namespace estimators
