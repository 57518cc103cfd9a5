#pragma once

// Model file encryption: every whole 16-byte block is AES-256 encrypted on its own (ECB, no
// padding); a final partial block is stored as is, so a file keeps the length of its plaintext.

#include "ModelKey.h"

#include <cstdint>
#include <string>
#include <vector>

namespace estimators {

enum class CipherDirection { Encrypt, Decrypt };

// Transforms the whole blocks of data in place; the tail stays as it is.
bool transformModelBlocks(std::vector<uint8_t>& data, const ModelKey& key, CipherDirection direction);
bool transformModelBlocks(uint8_t* data, size_t size, const ModelKey& key, CipherDirection direction);

// Decrypts a model file into memory only. Prints "Can not open fin file." when it cannot be read.
bool decryptModelFile(const std::string& path, const ModelKey& key, std::vector<uint8_t>& plain);

enum class ModelPairResult { Ok, DescriptionFailed, WeightsFailed };

// Decrypts the description and then the weights into one buffer of their joined size, each half
// in place: the two halves are serialized messages that parse as one when joined. The weights
// file is not opened when the description fails. Each failure prints as decryptModelFile's.
ModelPairResult decryptModelPair(const std::string& descriptionPath, const std::string& weightsPath,
                                 const ModelKey& key, std::vector<uint8_t>& joined);

} // namespace estimators
