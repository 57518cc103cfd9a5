/*
 * Builds encrypted model pairs for tests by reading plain network files from a fixed source
 * folder, encrypting them in memory and writing them under new names.
 */
#include "TestNetworks.h"

#include "ModelCipher.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace estimators::test {

std::string readFileBytes(const std::string& path)
{
    // Binary mode keeps every byte as it is; a text mode could alter line ends.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFileBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

namespace {

void encryptFile(const std::string& from, const std::string& to, const ModelKey& key)
{
    const std::string plain = readFileBytes(from);
    std::vector<uint8_t> data(plain.begin(), plain.end());
    // The vector is transformed in place, and whatever it holds afterwards becomes the file.
    transformModelBlocks(data, key, CipherDirection::Encrypt);
    writeFileBytes(to, std::string(data.begin(), data.end()));
}

} // namespace

ModelPair writeEncryptedTestNetwork(const std::string& dir, const std::string& network,
                                    const std::string& name, const ModelKey& key)
{
    const std::string source = std::string(LUMO_TEST_NETWORK_DIR) + "/" + network;
    // The order follows the struct: weightsPath, ending in .binen, comes first and modelPath,
    // ending in .xmlen, second.
    ModelPair pair{dir + "/" + name + ".binen", dir + "/" + name + ".xmlen"};
    encryptFile(source + ".desc", pair.modelPath, key);
    encryptFile(source + ".weights", pair.weightsPath, key);
    return pair;
}

} // namespace estimators::test
