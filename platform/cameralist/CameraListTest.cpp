/*
 * Checks the camera listing against a fake sysfs tree built in a temporary directory. The helper
 * class writes the id and index files and the device links that the listing follows, so no real
 * camera is needed.
 */
#include "CameraList.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// A fake sysfs: each node links to a device directory, USB ones with ids one level up.
class FakeSysfs {
public:
    FakeSysfs() { fs::create_directories(m_root / "class/video4linux"); }

    void addUsbNode(int n, const std::string& vendor, const std::string& product, int index = 0)
    {
        const fs::path usb = m_root / "devices" / ("usb" + std::to_string(n));
        write(usb / "idVendor", vendor);
        write(usb / "idProduct", product);
        // The node links to a child of the directory holding the ids, so the listing has to climb
        // one level to find them.
        addNode(n, usb / "1-1:1.0", index);
    }

    void addPlatformNode(int n) { addNode(n, m_root / "devices" / ("platform" + std::to_string(n)), 0); }

    std::string root() const { return m_root.string(); }

private:
    void addNode(int n, const fs::path& device, int index)
    {
        fs::create_directories(device);
        const fs::path node = m_root / "class/video4linux" / ("video" + std::to_string(n));
        fs::create_directories(node);
        write(node / "index", std::to_string(index));
        fs::create_directory_symlink(device, node / "device");
    }

    static void write(const fs::path& file, const std::string& text)
    {
        fs::create_directories(file.parent_path());
        // The newline ends the line as in sysfs; the listing reads up to it, so four digits stay
        // four characters. The temporary stream closes at the end of the statement, so the text is
        // on file before the listing reads it.
        std::ofstream(file) << text << "\n";
    }

    // Must stay declared before m_root, which is initialised from its path.
    platform::test::TempDir m_dir{"cameralist"};
    fs::path m_root{m_dir.path()};
};

TEST(CameraList, ListsUsbCaptureNodesInOrder)
{
    FakeSysfs sysfs;
    // Added before node 2 and sorting before it as text, so only a numeric sort passes.
    sysfs.addUsbNode(10, "5986", "068a");
    sysfs.addUsbNode(2, "04f2", "b6c2");
    sysfs.addUsbNode(3, "04f2", "b6c2", 1); // metadata node of the same camera
    sysfs.addPlatformNode(4);               // not on USB: no entry

    const std::vector<platform::CameraId> cameras = platform::enumerateCameras(sysfs.root());
    ASSERT_EQ(cameras.size(), 2u);
    EXPECT_EQ(cameras[0].vendor, "04f2");
    EXPECT_EQ(cameras[0].product, "b6c2");
    EXPECT_EQ(cameras[1].vendor, "5986");
    EXPECT_EQ(cameras[1].product, "068a");
}

TEST(CameraList, MissingTreeGivesNoCameras)
{
    EXPECT_TRUE(platform::enumerateCameras("/nonexistent-sysfs-root").empty());
}

} // namespace
