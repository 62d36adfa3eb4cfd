// Volumes a memory card or camera may be on: mounted file systems whose
// block device can be removed (the kernel's removable flag, or a device on
// a USB or MMC bus) and the desktop's camera mounts (gphoto2, MTP). This
// platform has no drive letters; a volume is its mount point and label.
#pragma once

#include <string>
#include <vector>

struct VrVolume {
  std::string mountPoint;
  std::string label;  // empty when the volume has none
};

// The removable volumes mounted now, in mount order, each once.
std::vector<VrVolume> VrListRemovableVolumes();

// Tests: the list VrListRemovableVolumes answers instead of the machine's
// (null: the machine's again).
void VrSetRemovableVolumesForTest(const std::vector<VrVolume>* volumes);

// The reading itself, from a mount table in the form of
// /proc/self/mountinfo, the root of sysfs, the folder of labelled device
// links (/dev/disk/by-label) and the desktop's mount folder (gvfs).
std::vector<VrVolume> VrReadRemovableVolumes(const std::string& mountInfo, const std::string& sysRoot,
                                             const std::string& labelFolder, const std::string& desktopMounts);
