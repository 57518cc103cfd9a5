#pragma once

// Test helpers: encrypted model pairs made from the tiny test networks, in a temporary folder.

#include "ModelKey.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace estimators::test {

struct ModelPair {
    std::string weightsPath;
    std::string modelPath;
};

// Writes <dir>/<name>.xmlen and <dir>/<name>.binen from the test network <network>
// ("detector", "detector_wrong_shape", "pose", "head_pose").
ModelPair writeEncryptedTestNetwork(const std::string& dir, const std::string& network,
                                    const std::string& name, const ModelKey& key = configuredModelKey());

std::string readFileBytes(const std::string& path);
void writeFileBytes(const std::string& path, const std::string& bytes);

// A fixture whose settings and model key come from a fresh temporary folder, never the user's.
class ModelFilesTest : public ::testing::Test {
protected:
    platform::test::TempDir m_dir{"lumo-estimators"};
    platform::test::ScopedEnv m_configHome{"XDG_CONFIG_HOME", m_dir.path()};
    platform::test::ScopedEnv m_modelKey{"TAVRIN_MODEL_KEY", std::nullopt};
};

} // namespace estimators::test
