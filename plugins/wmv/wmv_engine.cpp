// The engine run of the Windows Media exporter: profile, inputs, rate
// control per stream, preprocessing passes and the final pass, each pulling
// frames and one-second sound slices from the host's export source.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/exception.h"
#include "imaging/tpl/image.h"
#include "platform/media_writer.h"
#include "plugins/wmv/plg_module.h"
#include "plugins/wmv/wmv_exporter.h"

namespace {

constexpr double kSecondsPerTick = 3.7037037037037036e-8;  // 1 / 27,000,000
// Show times count 27,000,000 ticks a second, while the writer's times count 10,000,000 units a
// second.
constexpr double kTicksPerSecond = 27000000.0;
constexpr double kHundredNsPerTick = 0.37037037037037035;  // 10,000,000 / 27,000,000
constexpr int64_t kHundredNsPerSecond = 10000000;
// The modes are bits: an analysis pass sets one of them, the final pass sets both.
constexpr int kModeVideo = 1;
constexpr int kModeAudio = 2;

// How a stream's bit rate is controlled; kinds 1 and 2 need an analysis pass.
enum { kRateQuality = 0, kRateVbr = 1, kRatePeakVbr = 2, kRateConstant = 3 };

// ReadInputs fills this from the writer and TakeDrawnRows may then change the picture layout; the
// passes only read it.
struct WmvStreamInfo {
  DWORD videoInput = 0;
  int32_t width = 0;
  int32_t height = 0;
  uint16_t bitsPerPixel = 0;
  int32_t frameSize = 0;
  int64_t frameDuration = 0;
  int hasAudio = 0;
  DWORD audioInput = 0;
  uint16_t formatTag = 0;
  uint16_t channels = 0;
  uint32_t samplesPerSecond = 0;
  uint32_t avgBytesPerSecond = 0;
  uint16_t bitsPerSample = 0;
  // The writer takes the pictures as the show draws them (32-bit rows, top
  // down): they are drawn straight into its samples.
  bool drawnRows = false;
};

// Any input that is neither video nor audio fails the whole reading. If there are several of one
// kind, the last one is kept. A profile without video still returns true but leaves frameDuration
// at 0, which RunExport rejects.
bool ReadInputs(VrMediaWriter& writer, WmvStreamInfo& info) {
  const DWORD count = writer.GetInputCount();
  if (count == 0) return false;
  for (DWORD i = 0; i < count; ++i) {
    VrMediaInputFormat format{};
    if (!writer.GetInputFormat(i, &format)) return false;
    if (format.kind == VR_MEDIA_INPUT_VIDEO) {
      info.videoInput = i;
      info.width = format.width;
      info.height = format.height;
      info.bitsPerPixel = format.bitsPerPixel;
      info.frameSize = format.bitsPerPixel * format.height * format.width / 8;
      info.frameDuration = format.frameDuration;
    } else if (format.kind == VR_MEDIA_INPUT_AUDIO) {
      info.hasAudio = 1;
      info.audioInput = i;
      info.formatTag = format.formatTag;
      info.channels = format.channels;
      info.samplesPerSecond = format.samplesPerSecond;
      info.avgBytesPerSecond = format.avgBytesPerSecond;
      info.bitsPerSample = format.bitsPerSample;
    } else {
      return false;
    }
  }
  return true;
}

// Asks the writer to take the pictures in the drawn layout.
void TakeDrawnRows(VrMediaWriter& writer, WmvStreamInfo& info) {
  // The format is read again so that fields not changed here go back as the writer gave them.
  VrMediaInputFormat drawn{};
  if (!writer.GetInputFormat(info.videoInput, &drawn)) return;
  drawn.bitsPerPixel = 32;
  // A negative height asks for rows from the top down; info.height itself stays positive for the
  // size sums.
  drawn.height = -info.height;
  // The info changes only once the writer has accepted, so a refusal leaves the converting path in
  // WriteVideoFrame with its old sizes.
  if (!writer.SetInputFormat(info.videoInput, drawn)) return;
  info.drawnRows = true;
  info.bitsPerPixel = 32;
  info.frameSize = 4 * info.width * info.height;
}

int RateControlKind(VrMediaWriter& writer, DWORD stream) {
  DWORD enabled = 0;
  if (!writer.GetStreamProperty(stream, "_VBRENABLED", &enabled) || !enabled) return kRateConstant;
  DWORD quality = 0, maxRate = 0, maxBuffer = 0;
  // Read in order; the first missing value ends the reading.
  if (writer.GetStreamProperty(stream, "_VBRQUALITY", &quality) && writer.GetStreamProperty(stream, "_RMAX", &maxRate))
    writer.GetStreamProperty(stream, "_BMAX", &maxBuffer);
  // A peak rate decides first: with a buffer size it is peak VBR, without one plain VBR. With no
  // peak rate and no buffer, a quality of 90 means quality control, which needs no analysis pass,
  // and a quality of 0 falls back to VBR.
  if (maxRate) return maxBuffer ? kRatePeakVbr : kRateVbr;
  return !maxBuffer && quality > 0 ? kRateQuality : kRateVbr;
}

bool NeedsPass(int kind) { return kind == kRateVbr || kind == kRatePeakVbr; }

// One pass over the show.
class PassRunner {
 public:
  // Pass `passIndex` (from 1) of `passCount`: the status's progress spans
  // all passes, so it never falls back when the next pass begins.
  PassRunner(CWmvExporter& exporter, PLGExportSource& source, VrMediaWriter& writer, const WmvStreamInfo& info,
             WmvExportStatus& status, bool preprocess, int passIndex, int passCount)
      : m_exporter(exporter),
        m_source(source),
        m_writer(writer),
        m_info(info),
        m_status(status),
        m_preprocess(preprocess),
        m_progressBase(100.0 * (passIndex - 1) / passCount),
        m_progressShare(1.0 / passCount) {}
  ~PassRunner() {
    // The picture exists only if a frame went through the converting path; drawn rows never
    // allocate it.
    if (m_picture.pixels) (void)TPLFreeImage(&m_picture);
  }
  PassRunner(const PassRunner&) = delete;
  PassRunner& operator=(const PassRunner&) = delete;

  // Walks the show frame by frame, writing the sound that is due before each picture. Returns
  // false on cancel or on the first failed write; a show shorter than one frame writes nothing and
  // counts as success.
  bool Run(int mode, int64_t durationTicks) {
    const double seconds = durationTicks * kSecondsPerTick;
    m_seconds = seconds;
    // The count is cut to whole frames: with a frame duration of 333,667 and a show of 270,000,000
    // ticks (10 seconds), 299.7 becomes 299.
    const int frames = static_cast<int>(static_cast<double>(kHundredNsPerSecond) / m_info.frameDuration *
                                        durationTicks * (1 / kTicksPerSecond));
    if (frames < 1) return true;
    double progress = 0;
    const double step = 100.0 / frames;
    int slice = 0;
    for (int f = 0; f < frames; ++f) {
      if (m_exporter.IsCancelled()) return false;
      // Frames are spread evenly over the whole show, so frame 1 of 299 in 10 seconds falls at
      // about 0.0334 s.
      const float t = static_cast<float>(static_cast<double>(f) / frames * seconds);
      if (m_info.hasAudio) {
        // Writes each slice that starts before this frame, which keeps sound and pictures
        // interleaved. At t = 0 none is due; the first frame after 0 brings slice 0, the first one
        // past 1.0 brings slice 1.
        while (static_cast<float>(slice) < t) {
          if ((mode & kModeAudio) && !WriteAudioSlice(slice)) return false;
          ++slice;
        }
      }
      if ((mode & kModeVideo) && !WriteVideoFrame(t)) return false;
      progress += step;
      // In pass 2 of 3 the base is 33.3 and the share a third, so halfway through the pass the
      // status shows 50.
      m_status.SetProgress(m_progressBase + progress * m_progressShare);
    }
    return true;
  }

 private:
  // Analysis and final passes differ only here, so the writer analyses samples built the same way
  // as those it later encodes. Time is in 100 ns units.
  bool Deliver(DWORD input, int64_t time, VrMediaSample* sample) {
    return m_preprocess ? m_writer.PreprocessSample(input, time, 0, sample)
                        : m_writer.WriteSample(input, time, 0, sample);
  }

  bool WriteVideoFrame(float t) {
    if (m_info.drawnRows) return WriteDrawnFrame(t);
    // One picture serves every frame of the pass: a new one per frame would
    // fault its pages in again each time.
    if (!m_picture.pixels && TPLCreateImage(&m_picture, m_info.width, m_info.height, TPL_FORMAT_BGRA) != TPL_OK)
      return false;
    const TPLImage& picture = m_picture;
    PLGVideoRequest request{};
    request.image = picture;
    request.fieldKind = PLG_FIELD_FRAME;
    request.scale = 1.0;
    // Rounded to the nearest tick; the sample's time is later derived from this value, not from t.
    request.time = request.secondTime = static_cast<int64_t>(std::floor(t * kTicksPerSecond + 0.5));
    if (!m_source.GetVideoFrame(&request)) return false;
    std::unique_ptr<VrMediaSample> sample = m_writer.AllocateSample(static_cast<DWORD>(m_info.frameSize));
    if (!sample) return false;
    const int rowBytes = m_info.bitsPerPixel * m_info.width / 8;
    // The sample's rows run bottom up, so the view starts at the last row and steps backwards. For
    // 640 x 480 at 24 bits a row is 1,920 bytes and the top row lands at byte 919,680.
    TPLImage view{m_info.bitsPerPixel == 24 ? TPL_FORMAT_BGR : TPL_FORMAT_BGRA,
                  m_info.width,
                  m_info.height,
                  -rowBytes,
                  m_info.bitsPerPixel,
                  sample->GetBuffer() + static_cast<ptrdiff_t>(rowBytes) * (m_info.height - 1)};
    if (TPLConvertImage(&view, &picture) != TPL_OK) return false;
    sample->SetLength(static_cast<DWORD>(m_info.frameSize));
    const auto time = static_cast<int64_t>(request.time * kHundredNsPerTick);
    return Deliver(m_info.videoInput, time, sample.get());
  }

  // The frame drawn straight into the writer's sample.
  bool WriteDrawnFrame(float t) {
    // The sample must exist before the host is asked, because the host draws into its buffer; if
    // drawing fails, the sample is released undelivered.
    std::unique_ptr<VrMediaSample> sample = m_writer.AllocateSample(static_cast<DWORD>(m_info.frameSize));
    if (!sample) return false;
    PLGVideoRequest request{};
    request.image = TPLImage{TPL_FORMAT_BGRA, m_info.width, m_info.height, 4 * m_info.width, 32, sample->GetBuffer()};
    request.fieldKind = PLG_FIELD_FRAME;
    request.scale = 1.0;
    request.time = request.secondTime = static_cast<int64_t>(std::floor(t * kTicksPerSecond + 0.5));
    if (!m_source.GetVideoFrame(&request)) return false;
    sample->SetLength(static_cast<DWORD>(m_info.frameSize));
    const auto time = static_cast<int64_t>(request.time * kHundredNsPerTick);
    return Deliver(m_info.videoInput, time, sample.get());
  }

  bool WriteAudioSlice(int slice) {
    // A slice that would start at or after the show's end has nothing to hold and counts as done.
    if (!m_info.hasAudio || slice >= m_seconds) return true;
    // Room for one full second, the most that frameCount below can ask for.
    std::unique_ptr<VrMediaSample> sample = m_writer.AllocateSample(m_info.avgBytesPerSecond);
    if (!sample) return false;
    // The host mixes into the buffer; whatever it leaves unmixed is silence.
    std::memset(sample->GetBuffer(), 0, m_info.avgBytesPerSecond);
    PLGAudioRequest request{};
    request.format = {static_cast<int32_t>(sizeof(ClSampleFormat)),
                      1,
                      m_info.channels,
                      static_cast<int32_t>(m_info.samplesPerSecond),
                      m_info.channels * m_info.bitsPerSample / 8,
                      m_info.bitsPerSample};
    request.data = sample->GetBuffer();
    const uint64_t ticks = static_cast<uint64_t>(std::floor(slice * kTicksPerSecond + 0.5));
    // Multiplying before dividing keeps the position exact: slice 3 at 44,100 Hz is 81,000,000
    // ticks, giving frame 132,300.
    request.position = static_cast<int64_t>(ticks * m_info.samplesPerSecond / 27000000u);
    // A second of sound, the last one cut where the show ends, so the sound
    // does not run on past the pictures.
    const auto showFrames = static_cast<int64_t>(std::llround(m_seconds * m_info.samplesPerSecond));
    // A 10.4 second show at 44,100 Hz has 458,640 frames; slice 10 starts at 441,000, so 17,640
    // are asked for. The lower bound of 1 keeps the request from being empty or negative.
    request.frameCount = static_cast<uint32_t>(
        std::clamp<int64_t>(showFrames - request.position, 1, static_cast<int64_t>(m_info.samplesPerSecond)));
    m_source.GetAudio(&request);  // a failed mix still writes what the buffer holds
    sample->SetLength(request.frameCount * static_cast<DWORD>(request.format.bytesPerFrame));
    return Deliver(m_info.audioInput, slice * kHundredNsPerSecond, sample.get());
  }

  CWmvExporter& m_exporter;
  PLGExportSource& m_source;
  VrMediaWriter& m_writer;
  const WmvStreamInfo& m_info;
  WmvExportStatus& m_status;
  bool m_preprocess;
  double m_progressBase;
  double m_progressShare;
  double m_seconds = 0;
  // Null pixels mean not yet allocated; WriteVideoFrame creates the picture on first use and the
  // destructor frees it.
  TPLImage m_picture{};
};

std::u16string Utf16Path(const char* path) {
  // UTF-8 to UTF-16; false input bytes end the conversion with an empty result.
  std::u16string out;
  const auto* p = reinterpret_cast<const unsigned char*>(path);
  while (*p) {
    uint32_t c = *p;
    // The lead byte's high bits tell how many bytes follow; -1 marks a byte that cannot start a
    // character.
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0) return {};
    // Keeps the lead byte's payload bits. For C3 A9, extra is 1, the mask is 0x1F and 3 remains;
    // the next byte then makes it 0xE9.
    c &= extra ? (0x3F >> extra) : 0x7F;
    ++p;
    for (int i = 0; i < extra; ++i, ++p) {
      // The closing zero fails this test too, so a sequence cut short ends here instead of reading
      // past the string.
      if ((*p & 0xC0) != 0x80) return {};
      c = (c << 6) | (*p & 0x3F);
    }
    if (c >= 0x10000) {
      // Characters above 0xFFFF take two units: 0x1F600 becomes 0xD83D, 0xDE00.
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

}  // namespace

// Returns 1 only when every pass ran and the writer closed the file, else 0. Setup and profile
// failures are reported to the user; from the output name on, a failure just returns 0. The
// profile has to be set before the inputs are read, since they depend on it.
int CWmvExporter::RunExport(PLGExportSource* source, WmvExportJob& job, WmvPreset* preset, WmvExportStatus& status) {
  CPlgModuleBase* module = CPlgModuleBase::GetRegistered();
  auto report = [module](unsigned id) {
    if (module) module->ReportError(id);
    return 0;
  };
  if (!source) return report(WMV_MSG_INIT_FAILED);
  std::unique_ptr<VrMediaWriter> writer = VrMediaWriter::Create();
  if (!writer) return report(WMV_MSG_INIT_FAILED);
  if (!preset || !writer->SetProfileText(preset->GetProfileText())) return report(WMV_MSG_PROFILE_FAILED);
  WmvStreamInfo info;
  // Pictures are handed over as 24- or 32-bit rows only, and a frame needs a length.
  if (!ReadInputs(*writer, info) || info.frameDuration <= 0 || (info.bitsPerPixel != 24 && info.bitsPerPixel != 32))
    return report(WMV_MSG_INIT_FAILED);
  TakeDrawnRows(*writer, info);

  const bool videoPass = NeedsPass(RateControlKind(*writer, info.videoInput));
  const bool audioPass = info.hasAudio && NeedsPass(RateControlKind(*writer, info.audioInput));

  const std::u16string path = Utf16Path(job.outputPath);
  // An empty path also stands for one that was not valid UTF-8.
  if (path.empty() || !writer->SetOutputFilename(path.c_str())) return 0;
  if (!writer->BeginWriting()) return 0;

  // Passes the writer cannot analyse (its maximum is 0) are left out.
  auto announce = [&writer](DWORD input) {
    DWORD most = 0;
    // Only passes the writer accepts here are run and counted, so the progress shares of all
    // passes add up to 100.
    if (!writer->GetMaxPreprocessingPasses(input, 0, &most) || most < 1) return false;
    return writer->SetNumPreprocessingPasses(input, 0, 1);
  };
  const bool runAudioPass = audioPass && announce(info.audioInput);
  const bool runVideoPass = videoPass && announce(info.videoInput);
  const int passCount = 1 + (runAudioPass ? 1 : 0) + (runVideoPass ? 1 : 0);
  int passIndex = 0;
  const int64_t duration = source->GetDuration();

  bool ok = true;
  auto preprocess = [&](DWORD input, int mode) {
    source->SetPasses(++passIndex, passCount);
    if (!writer->BeginPreprocessingPass(input, 0)) return false;
    PassRunner runner(*this, *source, *writer, info, status, true, passIndex, passCount);
    const bool ran = runner.Run(mode, duration);
    // The pass is ended first and the result of the run looked at second, so a cancelled or failed
    // run still closes the pass it began.
    return writer->EndPreprocessingPass(input, 0) && ran;
  };
  if (runAudioPass) ok = preprocess(info.audioInput, kModeAudio);
  // A failed or cancelled audio analysis skips everything up to EndWriting.
  if (ok && runVideoPass) ok = preprocess(info.videoInput, kModeVideo);
  if (ok) {
    source->SetPasses(++passIndex, passCount);
    PassRunner runner(*this, *source, *writer, info, status, false, passIndex, passCount);
    ok = runner.Run(kModeVideo | kModeAudio, duration);
  }
  // Called after a failure too, so that writing once begun is ended; the caller removes the file
  // when the result is not 1.
  const bool ended = writer->EndWriting();
  return ok && ended ? 1 : 0;
}
