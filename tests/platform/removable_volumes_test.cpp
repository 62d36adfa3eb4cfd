/*
 * Checks which mounts count as removable volumes, using a folder that stands for a whole machine.
 * Device lays out a disk or partition with its sysfs entry and label, Mount writes one line of the
 * mount table, and Read hands the table and the folders to VrReadRemovableVolumes. The last test
 * leaves the folder aside and replaces the list that VrListRemovableVolumes returns.
 */
#include "platform/removable_volumes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// A machine in a folder: devices, sysfs entries for them, labels and the
// desktop's camera mounts, as the kernel and udev lay them out.
class FakeMachine : public ::testing::Test {
 protected:
  void SetUp() override {
    m_root = fs::path(VR_BIN_DIR) / ".." / "test-tmp" / ("volumes-" + std::to_string(getpid()));
    fs::remove_all(m_root);
    fs::create_directories(m_root / "dev");
    fs::create_directories(m_root / "labels");
    // Of these two desktop mounts only the camera may be listed; the network share is there to be
    // passed over.
    fs::create_directories(m_root / "gvfs" / "gphoto2:host=Maker_Camera_X");
    fs::create_directories(m_root / "gvfs" / "smb-share:server=nas");
  }
  void TearDown() override { fs::remove_all(m_root); }

  // A block device whose sysfs entry lies under `bus`, with the disk's
  // removable flag; a partition when `partition` is set.
  std::string Device(const std::string& name, const std::string& bus, bool removable, bool partition,
                     const std::string& label = {}) {
    const fs::path device = m_root / "dev" / name;
    std::ofstream(device).put('\n');
    // Cuts one character, so sdb1 lies on disk sdb. Partition numbers given to this helper must
    // have a single digit.
    const std::string disk = partition ? name.substr(0, name.size() - 1) : name;
    const fs::path diskDir = m_root / "sys" / "devices" / bus / "block" / disk;
    fs::create_directories(diskDir);
    // The flag belongs to the disk, so for a partition it has to be looked up one folder above the
    // partition's own entry.
    std::ofstream(diskDir / "removable") << (removable ? "1\n" : "0\n");
    fs::path entry = diskDir;
    if (partition) {
      entry = diskDir / name;
      fs::create_directories(entry);
      std::ofstream(entry / "partition") << "1\n";
    }
    fs::create_directories(m_root / "sys" / "class" / "block");
    // As in the real sysfs, the class entry is a link, and the bus shows only in the path it leads
    // to.
    fs::create_symlink(entry, m_root / "sys" / "class" / "block" / name);
    if (!label.empty()) fs::create_symlink(device, m_root / "labels" / label);
    return device.string();
  }

  std::vector<VrVolume> Read(const std::string& mountInfo) {
    return VrReadRemovableVolumes(mountInfo, (m_root / "sys").string(), (m_root / "labels").string(),
                                  (m_root / "gvfs").string());
  }

  // Follows the kernel's mountinfo layout, where type and source come after the lone dash. The
  // device number is 8:1 on each line, so only the source tells the devices apart.
  static std::string Mount(int id, const std::string& point, const std::string& type, const std::string& source) {
    return std::to_string(id) + " 1 8:1 / " + point + " rw,nosuid shared:1 - " + type + " " + source + " rw\n";
  }

  fs::path m_root;
};

TEST_F(FakeMachine, RemovableDisksUsbAndCardReadersAndCamerasAreListedWithTheirLabels) {
  // Card and stick have the removable flag off and must be recognised by their bus, mmc_host and
  // usb. The disk sdc counts through its flag alone, and sda2 has neither.
  const std::string card = Device("mmcblk0p1", "platform/mmc_host/mmc0/mmc0:0001", false, true, "CARD");
  const std::string stick = Device("sdb1", "pci0000:00/usb1/1-1/host6/target6:0:0", false, true, "MY\\x20STICK");
  const std::string flagged = Device("sdc", "pci0000:00/ata3/host2", true, false);
  const std::string fixed = Device("sda2", "pci0000:00/ata1/host0", false, true, "ROOT");
  const std::string table =
      Mount(20, "/", "ext4", fixed) + Mount(21, "/proc", "proc", "proc") + Mount(30, "/media/user/CARD", "vfat", card) +
      Mount(31, "/media/user/MY\\040STICK", "exfat", stick) + Mount(32, "/mnt/flagged", "vfat", flagged) +
      Mount(33, "/media/user/CARD", "vfat", card);  // mounted twice: listed once
  const std::vector<VrVolume> volumes = Read(table);
  // Of six mount lines, the root, proc and the repeated card drop out. Three remain, and the
  // camera makes four.
  ASSERT_EQ(volumes.size(), 4u);
  EXPECT_EQ(volumes[0].mountPoint, "/media/user/CARD");
  EXPECT_EQ(volumes[0].label, "CARD");
  EXPECT_EQ(volumes[1].mountPoint, "/media/user/MY STICK");
  // The space is written \040 in the mount table and \x20 in the label link, and both must be
  // decoded.
  EXPECT_EQ(volumes[1].label, "MY STICK");
  EXPECT_EQ(volumes[2].mountPoint, "/mnt/flagged");
  EXPECT_EQ(volumes[2].label, "");
  EXPECT_EQ(volumes[3].mountPoint, (m_root / "gvfs" / "gphoto2:host=Maker_Camera_X").string());
  // The camera has no mount line: its label comes from the folder name, without the part up to the
  // equals sign and with underscores turned into spaces.
  EXPECT_EQ(volumes[3].label, "Maker Camera X");
}

TEST_F(FakeMachine, BrokenLinesAndMissingFoldersListNothing) {
  // Covers lines with too few fields, an empty line and one of dashes only.
  EXPECT_TRUE(
      VrReadRemovableVolumes("garbage\n1 2\n\n- - -\n", "/nonexistent", "/nonexistent", "/nonexistent").empty());
}

TEST(RemovableVolumes, TestsSupplyTheList) {
  const std::vector<VrVolume> list = {{"/media/CARD", "CARD"}, {"/media/disk", ""}};
  VrSetRemovableVolumesForTest(&list);
  const std::vector<VrVolume> listed = VrListRemovableVolumes();
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].label, "CARD");
  // Null brings back the machine's own list. Without it, later tests in this process would still
  // get the two invented volumes.
  VrSetRemovableVolumesForTest(nullptr);
  // The machine's own list reads without failing, whatever it holds.
  (void)VrListRemovableVolumes();
}

}  // namespace
