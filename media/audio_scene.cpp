/*
 * Places a part of a sound resource on the timeline and renders it into PCM blocks. ReadSamples
 * reads straight from the resource when the rates match, else by nearest frames or through a
 * converter that keeps its stream between calls. Both resampling paths fetch their source frames
 * through ReadStraight, so the range cut, fades and volume are applied at the source's rate,
 * before channels and width change. A change of source drops the converter, whose stream belongs
 * to the old sound.
 */
#include "media/audio_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/exception.h"
#include "core/progress.h"
#include "core/sample_block.h"
#include "core/store/store_node.h"
#include "media/audio_project.h"
#include "media/audio_time.h"
#include "media/channel_mixer.h"
#include "media/res_audio.h"
#include "media/resource_manager.h"
#include "media/sample_gain.h"
#include "media/sample_width_converter.h"
#include "platform/language.h"

namespace {

constexpr double kTicksToSeconds = 1.0 / ClTime::kTicksPerSecond;
constexpr float kConverterReadAhead = 1.05f;  // source frames pushed per block frame, beyond the ratio
constexpr double kFullScale16 = 32768.0;
constexpr double kPercent = 100.0;
constexpr int kSilence8 = 0x80;  // unsigned 8-bit samples are silent at half scale

double Seconds(ClTime time) { return static_cast<double>(time.GetTicks()) * kTicksToSeconds; }

// A block of the same count and position in another format, with memory.
ClSampleBlock* MakeBlockLike(const ClSampleBlock& block, int channels, int bits, int rate) {
  auto* made = new ClSampleBlock(block.GetCount(), ClSampleFormat::Pcm(channels, rate, bits), block.GetPosition());
  // An empty block may come without memory, so only a block with frames counts as a failed
  // allocation. No holder owns the block yet, hence the release before the throw.
  if (!made->GetData() && block.GetCount() > 0) {
    made->Release();
    throw ClErrOutOfMemory();
  }
  return made;
}

// Releases the block when the scope ends, also when a read or a conversion throws. Null is
// allowed, so a holder can stand ready before its block is made.
struct BlockHolder {
  ClSampleBlock* block;
  ~BlockHolder() {
    if (block) block->Release();
  }
};

}  // namespace

ClAudioScene::ClAudioScene(ClResourceManager* manager, ClAudioProject* project)
    : m_manager(manager), m_project(project) {}

ClAudioScene::~ClAudioScene() {
  FreeConverter();
  if (m_audio) m_audio->RemoveUser();
}

// The null pointer alone makes the next ReadConverted start a new stream, so the kept stream
// positions need no reset here.
void ClAudioScene::FreeConverter() {
  PcmConverterFree(m_converter);
  m_converter = nullptr;
}

void ClAudioScene::GetFileName(char* buffer) const {
  if (m_audio) m_audio->GetFileName(buffer);
}

void ClAudioScene::SetEmbedded() {
  if (m_audio) m_audio->SetEmbedded();
}

ClTime ClAudioScene::GetStart() const { return m_owner ? m_startTime + m_owner->GetStartTime() : m_startTime; }

double ClAudioScene::GetSourceLength() const {
  if (IsSourceMissing()) return Seconds(m_outPt);
  return m_audio ? m_audio->GetDuration() : 0.0;
}

bool ClAudioScene::IsSourceMissing() const { return m_audio && !m_audio->IsOpen(); }

void ClAudioScene::Notify(int code) {
  if (!m_project) return;
  // A voice-over tells its scene's change instead of its own.
  m_project->Notify(m_owner ? AUDIO_CHANGE_SCENE_VOICE : code, 0);
}

void ClAudioScene::Clamp() {
  // Without its file the source's length is not known: the stored points
  // stand.
  if (IsSourceMissing()) return;
  // For a source of 10 s, an in point of 12 s and an out point of 15 s both become 10 s, and each
  // fade is held to 5 s so that the two together fit the source. With no source the length is 0
  // and points above 0 drop to 0.
  const double length = GetSourceLength();
  const ClTime whole(length);
  if (Seconds(m_inPt) > length) m_inPt = whole;
  if (Seconds(m_outPt) > length) m_outPt = whole;
  // Comes after both points are cut to the length: an out point before the in point moves up to
  // it, which keeps the play length from going negative.
  if (m_outPt < m_inPt) m_outPt = m_inPt;
  const ClTime half(static_cast<int64_t>(length * (ClTime::kTicksPerSecond / 2)));
  if (Seconds(m_fadeInLn) > length / 2) m_fadeInLn = half;
  if (Seconds(m_fadeOutLn) > length / 2) m_fadeOutLn = half;
}

// The overlap is stored as given: Clamp does not look at it, and the notice goes out even when the
// value is the same.
void ClAudioScene::SetOvlpLength(ClTime time) {
  m_ovlpLength = time;
  Notify(AUDIO_CHANGE_CLIP_OVERLAP);
}

void ClAudioScene::SetClampedPoint(ClTime& point, ClTime time, int change) {
  // Returning on an equal value lets ClAudioTrack::Layout set unchanged fades again without
  // posting. The test is against the stored, clamped value: with a limit of 5 s, asking for 8 s
  // twice posts twice.
  if (time == point) return;
  point = time;
  Clamp();
  Notify(change);
}

void ClAudioScene::SetInPt(ClTime time) { SetClampedPoint(m_inPt, time, AUDIO_CHANGE_CLIP_RANGE); }

void ClAudioScene::SetOutPt(ClTime time) { SetClampedPoint(m_outPt, time, AUDIO_CHANGE_CLIP_RANGE); }

void ClAudioScene::SetFadeInLn(ClTime time) { SetClampedPoint(m_fadeInLn, time, AUDIO_CHANGE_CLIP_FADES); }

void ClAudioScene::SetFadeOutLn(ClTime time) { SetClampedPoint(m_fadeOutLn, time, AUDIO_CHANGE_CLIP_FADES); }

double ClAudioScene::GetPeakLevel() const {
  double peak = m_audio ? m_audio->GetPeakLevel() : 0.0;
  // The floor keeps the division in SetVolume away from 0 and bounds the gain for very quiet
  // sources. It also covers a level below 0, which stands for one not yet known.
  return std::max(peak, kLowestPeakLevel);
}

void ClAudioScene::SetVolume(double volume) {
  // The factor is what the samples are multiplied by: volume 0.5 with a peak of 0.25 gives 2, so
  // the loudest sample lands at half scale. The peak is fetched before the lock is taken, and the
  // lock is gone before the notice, so a receiver may call GetVolume without blocking itself.
  const double peak = GetPeakLevel();
  {
    std::lock_guard<std::mutex> hold(m_volumeLock);
    m_volumeFactor = volume / peak;
  }
  Notify(AUDIO_CHANGE_CLIP_VOLUME);
}

double ClAudioScene::GetVolume() const {
  const double peak = GetPeakLevel();
  std::lock_guard<std::mutex> hold(m_volumeLock);
  // Only the factor is stored. If the resource's peak level changes later, the volume returned
  // here changes with it while the gain applied to the samples stays the same.
  return m_volumeFactor * peak;
}

// Takes over the use of audio that the caller holds; the destructor or the next call gives it
// back.
void ClAudioScene::TakeResource(ClResAudio* audio) {
  if (m_audio) m_audio->RemoveUser();
  m_audio = audio;
  FreeConverter();
}

void ClAudioScene::OpenFile(const char* path, ClProgress* progress, double peak) {
  ClResAudio* audio = ClResAudio::GetByFile(m_manager, path, !(peak > 0));
  TakeResource(audio);
  SetOutPt(audio->GetLength());
  // An overlap longer than the whole source is dropped, not shortened: with the default of 3 s, a
  // sound of 2 s gets none. The field is set directly, so no overlap notice is posted.
  if (GetSourceLength() < Seconds(m_ovlpLength)) m_ovlpLength = ClTime(0);
  // A level below 0 means that none is known. A resource that already has one keeps it, and the
  // peak passed in is ignored.
  if (audio->GetPeakLevel() < 0) {
    if (peak == 0) {
      MeasurePeak(progress);
    } else {
      audio->SetPeakLevel(peak);
    }
  }
  // Has to follow the peak, because SetVolume divides by it.
  SetVolume(kDefaultVolume);
  audio->ResetSampleCache();
  Notify(AUDIO_CHANGE_CLIP_SOURCE);
}

void ClAudioScene::OpenNode(CTAFStoreNode* node, ClProgress* progress, double peak) {
  ClResAudio* audio = ClResAudio::CreateFromNode(m_manager, node);
  if (!audio) throw ClErrConfiguration();
  TakeResource(audio);
  SetOutPt(audio->GetLength());
  if (audio->GetPeakLevel() < 0) {
    if (peak == 0) {
      MeasurePeak(progress);
    } else {
      audio->SetPeakLevel(peak);
    }
  }
  SetVolume(kDefaultVolume);
  Notify(AUDIO_CHANGE_CLIP_SOURCE);
}

double ClAudioScene::MeasurePeak(ClProgress* progress) {
  if (!m_audio) throw ClErrProgram();
  ClSampleFormat source{};
  m_audio->GetFormat(&source);
  const int rate = source.samplesPerSecond;
  // Each block holds one second, and the extra one covers the started last second: 2.5 s gives 3
  // blocks, at 0, 1 and 2 s.
  const int64_t blocks = static_cast<int64_t>(GetSourceLength()) + 1;
  ClSampleBlock* block = new ClSampleBlock(rate, ClSampleFormat::Pcm(source.channels, rate, 16), 0);
  BlockHolder hold{block};
  if (!block->GetData()) throw ClErrOutOfMemory();
  if (progress) progress->BeginStep(kPercent, nullptr);
  int peak = 0;
  const int64_t samples = static_cast<int64_t>(rate) * source.channels;
  for (int64_t i = 0; i < blocks; ++i) {
    if (progress) progress->Set(static_cast<double>(i) * kPercent / static_cast<double>(blocks));
    block->SetPosition(i * rate);
    // Reads by source time and without the envelope, so that the clip's range, fades and present
    // volume do not enter the measurement. The block has the source's rate and channels, which
    // leaves at most a change of width.
    ReadSamples(*block, false, false, true, true);
    const auto* s = reinterpret_cast<const int16_t*>(block->GetData());
    for (int64_t k = 0; k < samples; ++k) peak = std::max<int>(peak, s[k]);
  }
  if (progress) progress->EndStep(true);
  // A highest sample of 16384 gives 0.5; the highest possible one, 32767, stays just below 1.
  const double level = peak / kFullScale16;
  m_audio->SetPeakLevel(level);
  return level;
}

bool ClAudioScene::Overlaps(const ClSampleBlock& block, bool usePlayLength) const {
  if (!m_audio) return false;
  const int rate = block.GetFormat().samplesPerSecond;
  if (rate <= 0) return false;
  const int64_t blockStart = FramesToTicks(block.GetPosition(), rate);
  const int64_t blockEnd = blockStart + SpanTicks(block.GetCount(), rate);
  const int64_t clipStart = GetStart().GetTicks();
  const int64_t clipEnd =
      clipStart + (usePlayLength ? GetPlayLength().GetTicks() : ClTime(GetSourceLength()).GetTicks());
  // A block that ends exactly where the clip starts counts as meeting it, one that starts at the
  // clip's end does not. For a clip from 2 s to 5 s, a block from 1 s to 2 s is accepted and one
  // from 5 s to 6 s is refused. MixBlock drops the first kind later, since no frames are left for
  // it.
  return blockEnd >= clipStart && blockStart < clipEnd;
}

void ClAudioScene::ReadSamples(ClSampleBlock& block, bool relativeToIn, bool envelope, bool nearest, bool keepReading) {
  if (!m_audio || !block.GetData()) throw ClErrProgram();
  const ClSampleFormat& format = block.GetFormat();
  const int64_t bytes = static_cast<int64_t>(block.GetCount()) * format.bytesPerFrame;
  // Comes before any use of the source's format, as there is no open file to read from.
  if (IsSourceMissing()) {
    std::memset(block.GetData(), format.bitsPerSample == 8 ? kSilence8 : 0,
                static_cast<size_t>(std::max<int64_t>(bytes, 0)));
    return;
  }
  if (!keepReading &&
      FramesToTicks(block.GetPosition(), format.samplesPerSecond) > ClTime(GetSourceLength()).GetTicks()) {
    std::memset(block.GetData(), 0, static_cast<size_t>(std::max<int64_t>(bytes, 0)));
    return;
  }
  ClSampleFormat source{};
  m_audio->GetFormat(&source);
  const bool sameRate = source.samplesPerSecond == format.samplesPerSecond;
  // With nothing to convert, the caller's block is filled in place and no second block is needed.
  if (sameRate && source.channels == format.channels && source.bitsPerSample == format.bitsPerSample) {
    ReadStraight(block, relativeToIn, envelope);
    return;
  }
  // Read in the source's channels and width at the block's rate, then mix
  // the channels, then change the width.
  ClSampleBlock* read = MakeBlockLike(block, source.channels, source.bitsPerSample, format.samplesPerSecond);
  BlockHolder holdRead{read};
  // Equal rates go past the converter, so its stream is neither advanced nor restarted by such a
  // read.
  if (sameRate) {
    ReadStraight(*read, relativeToIn, envelope);
  } else if (nearest) {
    ReadNearest(*read, relativeToIn, envelope);
  } else {
    ReadConverted(*read, relativeToIn, envelope);
  }
  ClSampleBlock* mixed = read;
  // Stays empty when the channel counts match. mixed then points at the block that holdRead owns,
  // and setting it here too would release that block twice.
  BlockHolder holdMixed{nullptr};
  if (source.channels != format.channels) {
    mixed = holdMixed.block = MakeBlockLike(block, format.channels, source.bitsPerSample, format.samplesPerSecond);
    auto mixer = ClChannelMixer::Create(source.bitsPerSample, source.channels, format.channels);
    if (!mixer) throw ClErrProgram();
    mixer->Mix(block.GetCount(), read->GetData(), mixed->GetData());
  }
  // Runs at equal widths too, because this step is what puts the samples into the caller's block.
  ClSampleWidthConverter::Create(source.bitsPerSample / 8, format.bitsPerSample / 8, format.channels)
      ->Convert(block.GetCount(), mixed->GetData(), block.GetData());
}

void ClAudioScene::ReadStraight(ClSampleBlock& block, bool relativeToIn, bool envelope) {
  const int rate = block.GetFormat().samplesPerSecond;
  const int64_t position = block.GetPosition();
  // Moving the position by whole frames keeps consecutive blocks adjacent.
  if (relativeToIn) block.SetPosition(position + TicksToFrames(m_inPt.GetTicks(), rate));
  try {
    // The position is put back when the read fails as well, since the block may be the caller's
    // own.
    m_audio->ReadAt(block);
  } catch (...) {
    block.SetPosition(position);
    throw;
  }
  if (envelope) {
    if (!block.GetData()) throw ClErrOutOfMemory();
    // The block still stands at its moved position here, so these are times in the source, the
    // scale on which the in and out points lie. Restoring the position before this step would
    // shift the cut and the fades.
    const double t0 = static_cast<double>(block.GetPosition()) / rate;
    const double t1 = static_cast<double>(block.GetPosition() + block.GetCount()) / rate;
    ApplyEnvelope(block, t0, t1, relativeToIn);
  }
  block.SetPosition(position);
}

// The block must have the source's channels and width, as ReadSamples makes it; only the rate may
// differ.
void ClAudioScene::ReadNearest(ClSampleBlock& block, bool relativeToIn, bool envelope) {
  ClSampleFormat source{};
  m_audio->GetFormat(&source);
  const int64_t sourceRate = source.samplesPerSecond;
  const int64_t blockRate = block.GetFormat().samplesPerSecond;
  const int64_t frames = block.GetCount();
  // 480 frames at 48000 Hz from a 44100 Hz source need 441 source frames. At least one is read, so
  // that a very short block still has a frame to copy.
  const int64_t sourceFrames = std::max<int64_t>(sourceRate * frames / blockRate, 1);
  ClSampleBlock* read = new ClSampleBlock(static_cast<int32_t>(sourceFrames), source,
                                          FloorDiv(block.GetPosition() * sourceRate, blockRate));
  BlockHolder hold{read};
  if (!read->GetData()) throw ClErrOutOfMemory();
  ReadStraight(*read, relativeToIn, envelope);
  // Each frame takes the nearest earlier source frame, whatever its size.
  const size_t frameBytes = static_cast<size_t>(source.bytesPerFrame);
  const uint8_t* in = read->GetData();
  uint8_t* out = block.GetData();
  const double step = static_cast<double>(sourceFrames) / static_cast<double>(frames);
  for (int64_t i = 0; i < frames; ++i) {
    // In the same example the step is 0.91875, so output frame 100 takes source frame 91. The
    // upper limit guards against rounding past the last frame read.
    int64_t k = std::min<int64_t>(static_cast<int64_t>(static_cast<double>(i) * step), sourceFrames - 1);
    std::memcpy(out + static_cast<size_t>(i) * frameBytes, in + static_cast<size_t>(k) * frameBytes, frameBytes);
  }
}

void ClAudioScene::ReadConverted(ClSampleBlock& block, bool relativeToIn, bool envelope) {
  ClSampleFormat source{};
  m_audio->GetFormat(&source);
  const ClSampleFormat& format = block.GetFormat();
  const int64_t sourceRate = source.samplesPerSecond;
  const int64_t blockRate = format.samplesPerSecond;
  const PcmConvertParams shape{kConverterUserValue,  source.channels,      source.samplesPerSecond,
                               source.bitsPerSample, source.bytesPerFrame, format.samplesPerSecond,
                               format.bitsPerSample, format.bytesPerFrame};
  const int64_t position = block.GetPosition();
  // A new shape, a start at 0 or a jump (a read that does not continue the
  // last one) starts the converter's stream afresh.
  if (!m_converter || !(shape == m_converterShape) || position == 0 || position != m_converterNextBlock) {
    m_converterShape = shape;
    FreeConverter();
    m_converter = PcmConverterCreate(&m_converterShape);
    // Block position 4800 at 48000 Hz becomes source frame 4410 at 44100 Hz. The in point is not
    // part of this number: ReadStraight adds it to each push. From here on only the pushes move it
    // forward.
    m_converterNextSource = FloorDiv(position * sourceRate, blockRate);
  }
  // Asks for 5 percent more than the ratio: 480 frames at 48000 Hz from 44100 Hz give 463 instead
  // of 441. What this block does not take stays in the converter for the next one, with the fades
  // and volume of this moment already in it.
  const int64_t pushFrames =
      std::max<int64_t>(static_cast<int64_t>(static_cast<float>(sourceRate * block.GetCount()) * kConverterReadAhead /
                                             static_cast<float>(blockRate)),
                        1);
  ClSampleBlock* pushed = new ClSampleBlock(static_cast<int32_t>(pushFrames), source, 0);
  BlockHolder hold{pushed};
  if (!pushed->GetData()) throw ClErrOutOfMemory();
  uint8_t* out = block.GetData();
  const int frameBytes = format.bytesPerFrame;
  int done = 0;
  while (done < block.GetCount()) {
    // More source is pushed only once the converter has run dry, and the loop goes on until the
    // block is full, since one push may yield fewer frames than are missing.
    if (PcmConverterGetFramesReady(m_converter) == 0) {
      // The source goes on exactly where the last push ended.
      pushed->SetPosition(m_converterNextSource);
      ReadStraight(*pushed, relativeToIn, envelope);
      PcmConverterProcess(m_converter, pushed->GetData(), static_cast<int>(pushFrames));
      m_converterNextSource += pushFrames;
    }
    done += PcmConverterRead(m_converter, out + static_cast<size_t>(done) * frameBytes, block.GetCount() - done);
  }
  // Two readers that take turns on one clip at different positions would each miss this value and
  // restart the stream on every call.
  m_converterNextBlock = position + block.GetCount();
}

// Works in place on samples at times t0 to t1, given in seconds of the source. The order is cut,
// fade in, fade out, volume; where both fades reach the same frames, their gains multiply.
void ClAudioScene::ApplyEnvelope(ClSampleBlock& block, double t0, double t1, bool relativeToIn) {
  const ClSampleFormat& format = block.GetFormat();
  uint8_t* data = block.GetData();
  const int64_t frames = block.GetCount();
  const int channels = format.channels;
  const int bits = format.bitsPerSample;
  const int64_t frameBytes = format.bytesPerFrame;
  if (frames <= 0 || t1 <= t0) return;
  const double span = t1 - t0;
  const double in = Seconds(m_inPt);
  const double outPoint = Seconds(m_outPt);
  // Silence is written frame by frame; 8-bit silence is 128.
  // Frames of the block that lie before the time (a frame at the time
  // itself counts as after it; rounding noise is ignored).
  auto framesBefore = [&](double t) {
    constexpr double kNoise = 1e-6;
    // For a block of 1000 frames from 1 s to 2 s, the time 1.25 s gives 250. Without the small
    // deduction, a quotient that came out a hair above 250 would be rounded up to 251 and cut one
    // frame too many.
    return std::clamp<int64_t>(static_cast<int64_t>(std::ceil((t - t0) / span * frames - kNoise)), 0, frames);
  };
  auto silence = [&](int64_t from, int64_t count) {
    if (count <= 0) return;
    std::memset(data + from * frameBytes, bits == 8 ? 0x80 : 0, static_cast<size_t>(count * frameBytes));
  };
  // Only a read in clip time is cut to the played range, and a block wholly inside it skips the
  // work. A read in source time keeps the sound outside the points.
  if (relativeToIn && !(t0 > in && t1 < outPoint)) {
    if (t1 < in || t0 > outPoint) {
      silence(0, frames);
      return;
    }
    if (t0 < in) silence(0, framesBefore(in));
    if (t1 > outPoint) silence(framesBefore(outPoint), frames - framesBefore(outPoint));
  }
  const double fadeIn = Seconds(m_fadeInLn);
  if (fadeIn != 0) {
    const double u0 = t0 - in, u1 = t1 - in;
    if (u0 < fadeIn) {
      // With a fade of 2 s, a block from 0.5 s to 1 s after the in point ramps from 0.25 to 0.5. A
      // block that starts before the in point gets a gain below 0 there, on frames the cut above
      // has already silenced in clip time.
      const double g0 = u0 / fadeIn;
      if (u1 < fadeIn) {
        ApplyGainRamp(data, frames, channels, bits, g0, u1 / fadeIn);
      } else {
        // The fade ends inside the block: the ramp stops at full gain on that frame and the rest
        // is left as it is.
        ApplyGainRamp(data, framesBefore(in + fadeIn), channels, bits, g0, 1.0);
      }
    }
  }
  const double fadeOut = Seconds(m_fadeOutLn);
  if (fadeOut != 0) {
    // With an out point of 10 s and a fade of 4 s the fade starts at 6 s. A block from 7 s to 8 s
    // ramps from 0.75 to 0.5; one from 5 s to 7 s keeps its first half and ramps the second from 1
    // to 0.75.
    const double s = outPoint - fadeOut;
    if (t1 > s) {
      const double g1 = 1 - (t1 - s) / fadeOut;
      if (t0 >= s) {
        ApplyGainRamp(data, frames, channels, bits, 1 - (t0 - s) / fadeOut, g1);
      } else {
        const int64_t untouched = framesBefore(s);
        ApplyGainRamp(data + untouched * frameBytes, frames - untouched, channels, bits, 1.0, g1);
      }
    }
  }
  double factor;
  {
    std::lock_guard<std::mutex> hold(m_volumeLock);
    // Copied once for the whole block, so a volume set meanwhile takes effect with a later read
    // and not in the middle of this one.
    factor = m_volumeFactor;
  }
  if (factor != 1.0) ApplyVolume(data, frames, channels, bits, factor);
}

bool ClAudioScene::Load(CTAFStoreNode* node) {
  ClResource* slot = m_audio;
  if (!m_manager || !m_manager->LoadChildResource(&slot, node, "AudioRes")) throw ClErrConfiguration();
  if (slot != m_audio) {
    // The store gave back the old source's use and holds one of the new.
    m_audio = nullptr;
    FreeConverter();
    // m_audio is already null at this point, so a throw leaves the clip without a source and the
    // destructor does not give back the same use again.
    if (!slot || slot->GetType() != RESOURCE_TYPE_AUDIO) {
      if (slot) slot->RemoveUser();
      throw ClErrConfiguration();
    }
    m_audio = static_cast<ClResAudio*>(slot);
  }
  // The source has to be in place before these setters run, because they clamp to its length and
  // SetVolume divides by its peak.
  SetStartTime(ClTime(static_cast<int64_t>(node->GetQword("StartTime", 0))));
  SetOvlpLength(ClTime(static_cast<int64_t>(node->GetQword("OvlpLength", 0))));
  // The in point goes before the out point. If a clip with an old in point of 8 s loads 2 s and 5
  // s the other way round, Clamp would lift the out point to 8 s and it would stay there.
  SetInPt(ClTime(static_cast<int64_t>(node->GetQword("InPt", 0))));
  SetOutPt(ClTime(static_cast<int64_t>(node->GetQword("OutPt", 0))));
  SetFadeInLn(ClTime(static_cast<int64_t>(node->GetQword("FadeInLn", 0))));
  SetFadeOutLn(ClTime(static_cast<int64_t>(node->GetQword("FadeOutLn", 0))));
  SetVolume(node->GetDouble("Vol", kDefaultVolume));
  m_flags = static_cast<int32_t>(node->GetDword("Flags", 0));
  ReadName(node);
  return true;
}

void ClAudioScene::ReadName(CTAFStoreNode* node) { m_name.ReadLocalizedValue(node, "Name", GetSystemDefaultLangID()); }

bool ClAudioScene::Save(CTAFStoreNode* node) {
  // Ticks are signed; the cast to QWORD here and back in Load keeps a time below 0 intact.
  node->SetQword("StartTime", static_cast<QWORD>(m_startTime.GetTicks()));
  node->SetQword("OvlpLength", static_cast<QWORD>(m_ovlpLength.GetTicks()));
  node->SetQword("InPt", static_cast<QWORD>(m_inPt.GetTicks()));
  node->SetQword("OutPt", static_cast<QWORD>(m_outPt.GetTicks()));
  node->SetQword("FadeInLn", static_cast<QWORD>(m_fadeInLn.GetTicks()));
  node->SetQword("FadeOutLn", static_cast<QWORD>(m_fadeOutLn.GetTicks()));
  // Saves the user's volume, not the factor, which Load works out again from the source's peak
  // level.
  node->SetDouble("Vol", GetVolume());
  node->SetDword("Flags", static_cast<DWORD>(m_flags));
  node->SetString("Name", m_name);
  try {
    CTAFStoreNode* child = node->CreateKey("AudioRes");
    if (child) {
      if (m_audio) m_audio->SaveInfo(child);
      child->Release();
    }
  } catch (const ClErrNonFatal&) {
    // The clip is saved without its source.
  }
  return true;
}
