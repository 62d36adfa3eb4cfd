/*
 * Checks the wave file class by writing small files and comparing them byte for byte, and by
 * reading hand-built ones with unusual chunk layouts. The byte vectors are put together chunk by
 * chunk, with sizes written as sums so that each part can be traced. Samples are also read from a
 * resource registered with the program, when the name given to Open is not a file.
 */
#include "media/riff_wave_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/resources.h"
#include "support/file_contents.h"

namespace {

// Each test passes a name of its own and removes the file when done.
std::string TempPath(const char* name) {
  return (std::filesystem::temp_directory_path() / (std::string("riff_wave_") + name)).string();
}

// Appends the lowest byte first, as RIFF sizes are stored: 1000 (0x3E8) becomes E8 03 00 00.
void PutLe32(std::vector<uint8_t>& bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Derives the block size and byte rate from the other values: 2 channels of 16 bits give 4 bytes a
// block, and at 44100 Hz 176400 bytes a second. The final 0 is cbSize.
WAVEFORMATEX Pcm(WORD channels, DWORD rate, WORD bits) {
  const WORD align = static_cast<WORD>(channels * bits / 8);
  return WAVEFORMATEX{WAVE_FORMAT_PCM, channels, rate, rate * align, align, bits, 0};
}

TEST(RiffWaveFile, WritesTheChunksAndFixesTheirSizesOnCloseWithAPadAfterOddData) {
  const std::string path = TempPath("odd.wav");
  const WAVEFORMATEX format = Pcm(1, 11025, 8);
  const std::vector<uint8_t> samples = {1, 2, 3, 4, 5};
  {
    ClRiffWaveFile file;
    ASSERT_EQ(file.Open(path.c_str(), &format, WAVE_FILE_WRITE), S_OK);
    UINT written = 0;
    ASSERT_EQ(file.Write(2, samples.data(), &written), S_OK);
    EXPECT_EQ(written, 2u);
    ASSERT_EQ(file.Write(3, samples.data() + 2, &written), S_OK);
    // Refused without touching the file, as the byte comparison below confirms.
    EXPECT_EQ(file.Write(3, nullptr, &written), E_INVALIDARG);
    ASSERT_EQ(file.Close(), S_OK);
    EXPECT_EQ(file.Write(1, samples.data(), &written), CO_E_NOTINITIALIZED);
  }
  std::vector<uint8_t> expected = {'R', 'I', 'F', 'F'};
  // "WAVE", the format chunk with its header, the data header, 5 samples and the pad: 42 bytes.
  // The leading "RIFF" and this size field are not counted.
  PutLe32(expected, 4 + 8 + 16 + 8 + 5 + 1);
  for (char c : std::string("WAVEfmt ")) expected.push_back(static_cast<uint8_t>(c));
  PutLe32(expected, 16);
  const uint8_t* formatBytes = reinterpret_cast<const uint8_t*>(&format);
  // Only 16 bytes are stored for PCM, so cbSize, the last member, is left out.
  expected.insert(expected.end(), formatBytes, formatBytes + 16);
  for (char c : std::string("data")) expected.push_back(static_cast<uint8_t>(c));
  // The chunk's own size stays 5; the pad byte counts only in the RIFF size.
  PutLe32(expected, 5);
  expected.insert(expected.end(), samples.begin(), samples.end());
  expected.push_back(0);
  EXPECT_EQ(vrtest::ReadFileBytes(path), expected);

  ClRiffWaveFile reader;
  ASSERT_EQ(reader.Open(path.c_str(), nullptr, WAVE_FILE_READ), S_OK);
  // Compares the whole structure, so the reader must also set cbSize to 0, though the file does
  // not hold it.
  EXPECT_EQ(std::memcmp(reader.GetFormat(), &format, sizeof(format)), 0);
  EXPECT_EQ(reader.GetDataSize(), 5u);
  uint8_t back[8] = {};
  UINT read = 0;
  // Asking for more than is left succeeds and reports the shorter count, and the pad byte is not
  // handed out as sound.
  EXPECT_EQ(reader.Read(sizeof(back), back, &read), S_OK);
  EXPECT_EQ(read, 5u);
  EXPECT_EQ(std::memcmp(back, samples.data(), 5), 0);
  std::remove(path.c_str());
}

TEST(RiffWaveFile, ReadsPastUnknownChunksAndRefusesWhatIsNoWaveFile) {
  // A "LIST" chunk of odd size (with its pad byte) before "fmt ", and a
  // data size that claims more than the file holds.
  std::vector<uint8_t> bytes = {'R', 'I', 'F', 'F'};
  PutLe32(bytes, 4 + 8 + 3 + 1 + 8 + 16 + 8 + 4);
  for (char c : std::string("WAVELIST")) bytes.push_back(static_cast<uint8_t>(c));
  // States 3 although 4 bytes follow. A reader that ignored the pad would look for "fmt " one byte
  // too early.
  PutLe32(bytes, 3);
  bytes.insert(bytes.end(), {9, 9, 9, 0});
  for (char c : std::string("fmt ")) bytes.push_back(static_cast<uint8_t>(c));
  PutLe32(bytes, 16);
  const WAVEFORMATEX format = Pcm(2, 44100, 16);
  bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(&format), reinterpret_cast<const uint8_t*>(&format) + 16);
  for (char c : std::string("data")) bytes.push_back(static_cast<uint8_t>(c));
  PutLe32(bytes, 1000);
  bytes.insert(bytes.end(), {1, 2, 3, 4});
  const std::string path = TempPath("list.wav");
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());

  ClRiffWaveFile file;
  ASSERT_EQ(file.Open(path.c_str(), nullptr, WAVE_FILE_READ), S_OK);
  EXPECT_EQ(file.GetFormat()->nSamplesPerSec, 44100u);
  EXPECT_EQ(file.GetFormat()->cbSize, 0);
  // The claimed 1000 is cut down to the 4 bytes really present.
  EXPECT_EQ(file.GetDataSize(), 4u);
  file.Close();

  std::vector<uint8_t> broken = bytes;
  // Offset 8 is the form type, after "RIFF" and the size; everything else remains a valid file.
  std::memcpy(broken.data() + 8, "AVI ", 4);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(broken.data()), broken.size());
  EXPECT_EQ(file.Open(path.c_str(), nullptr, WAVE_FILE_READ), E_FAIL);
  EXPECT_EQ(file.Open((path + ".missing").c_str(), nullptr, WAVE_FILE_READ), E_FAIL);
  EXPECT_EQ(file.Open(nullptr, nullptr, WAVE_FILE_READ), E_INVALIDARG);
  std::remove(path.c_str());
}

// Finding "data" first must not stop the search for "fmt ", and the samples must still be read
// from the earlier chunk afterwards.
TEST(RiffWaveFile, ADataChunkBeforeTheFormatIsFoundFromTheStartOfTheBody) {
  std::vector<uint8_t> bytes = {'R', 'I', 'F', 'F'};
  PutLe32(bytes, 4 + 8 + 4 + 8 + 16);
  for (char c : std::string("WAVEdata")) bytes.push_back(static_cast<uint8_t>(c));
  PutLe32(bytes, 4);
  bytes.insert(bytes.end(), {1, 2, 3, 4});
  for (char c : std::string("fmt ")) bytes.push_back(static_cast<uint8_t>(c));
  PutLe32(bytes, 16);
  const WAVEFORMATEX format = Pcm(1, 8000, 16);
  bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(&format), reinterpret_cast<const uint8_t*>(&format) + 16);
  const std::string path = TempPath("data_first.wav");
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());

  ClRiffWaveFile file;
  ASSERT_EQ(file.Open(path.c_str(), nullptr, WAVE_FILE_READ), S_OK);
  EXPECT_EQ(file.GetFormat()->nSamplesPerSec, 8000u);
  EXPECT_EQ(file.GetFormat()->nChannels, 1);
  ASSERT_EQ(file.GetDataSize(), 4u);
  uint8_t back[4] = {};
  UINT read = 0;
  EXPECT_EQ(file.Read(sizeof(back), back, &read), S_OK);
  EXPECT_EQ(read, 4u);
  EXPECT_EQ(back[0], 1);
  EXPECT_EQ(back[3], 4);
  file.Close();
  std::remove(path.c_str());
}

TEST(RiffWaveFile, ANameThatIsNoFileIsReadFromTheProgramsWaveResource) {
  const std::string path = TempPath("resource.wav");
  const WAVEFORMATEX format = Pcm(1, 22050, 16);
  const int16_t samples[3] = {100, -200, 300};
  {
    ClRiffWaveFile file;
    ASSERT_EQ(file.Open(path.c_str(), &format, WAVE_FILE_WRITE), S_OK);
    UINT written = 0;
    file.Write(sizeof(samples), reinterpret_cast<const BYTE*>(samples), &written);
    ASSERT_EQ(file.Close(), S_OK);
  }
  // Static because the registered table keeps a bare pointer into it.
  static std::vector<uint8_t> bytes;
  bytes = vrtest::ReadFileBytes(path);
  // With the file gone, the samples can come only from the registered bytes.
  std::remove(path.c_str());
  // Registered as a resource of this program (the test executable).
  static VrResourceEntry table[1] = {{"WAV", 0, "CHIME", 0, 0, nullptr, 0}};
  // Filled in after the vector has its contents, since assigning to it may move its buffer.
  table[0].data = bytes.data();
  table[0].size = static_cast<uint32_t>(bytes.size());
  static const int anchor = 0;
  // The anchor's address identifies the registration, and the same address removes it at the end.
  VrRegisterModuleResources(&anchor, table, 1);
  ClRiffWaveFile file;
  ASSERT_EQ(file.Open("CHIME", nullptr, WAVE_FILE_READ), S_OK);
  EXPECT_EQ(file.GetDataSize(), sizeof(samples));
  int16_t back[3] = {};
  UINT read = 0;
  EXPECT_EQ(file.Read(sizeof(back), reinterpret_cast<BYTE*>(back), &read), S_OK);
  EXPECT_EQ(std::memcmp(back, samples, sizeof(samples)), 0);
  file.Close();
  VrUnregisterModuleResources(&anchor);
}

}  // namespace
