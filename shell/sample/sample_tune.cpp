/*
 * Synthesises a piano-like tune and hands it to the encoder. WriteSampleTune walks the bars and
 * adds bass, broken chord and melody to one Mixer, whose Note sums each voice into a left and a
 * right buffer. Samples must come after the last note, as it scales the finished mix to its
 * loudest point and fades the end. Note volumes therefore count only relative to each other.
 */
#include "shell/sample/sample_tune.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/sound_decoder.h"

namespace {

constexpr int kRate = 22050;
constexpr int kBitRate = 96000;
constexpr int kChannels = 2;
constexpr double kPi = 3.14159265358979323846;
// 100 beats a minute: 25 bars of four beats fill the minute.
constexpr double kBeat = 0.6;
constexpr double kBar = 4 * kBeat;
// 25 bars of 2.4 seconds make the 60 of kSampleTuneSeconds, which sizes the buffers; change tempo,
// bar count and length together.
constexpr int kBars = 25;
constexpr double kPeak = 0.8;

// Note 69 is 440 Hz and twelve steps double the pitch, so 81 gives 880 Hz.
double Frequency(int midiNote) { return 440.0 * std::pow(2.0, (midiNote - 69) / 12.0); }

// Broken-chord notes of each bar and its bass, eight bars that repeat.
struct Chord {
  int notes[4];
  int bass;
};
const Chord kChords[8] = {
    {{60, 64, 67, 72}, 48}, {{59, 62, 67, 71}, 43}, {{57, 60, 64, 69}, 45}, {{57, 60, 65, 69}, 41},
    {{60, 64, 67, 72}, 48}, {{57, 60, 65, 69}, 41}, {{59, 62, 67, 71}, 43}, {{60, 64, 67, 72}, 48},
};
// One melody note a beat (0: rest), eight bars.
const int kMelody[8][4] = {
    {76, 79, 76, 72}, {74, 71, 74, 79}, {72, 76, 81, 79}, {77, 76, 74, 72},
    {76, 79, 84, 79}, {81, 77, 72, 77}, {79, 77, 76, 74}, {72, 0, 0, 0},
};

class Mixer {
 public:
  explicit Mixer(double seconds) : m_left(static_cast<size_t>(seconds * kRate)), m_right(m_left.size()) {}

  // A plucked, piano-like note: a few harmonics that die away, the higher
  // ones sooner; `pan` from -1 (left) to 1 (right).
  void Note(double start, double length, int midiNote, double volume, double pan, double decay) {
    const double f = Frequency(midiNote);
    const size_t first = static_cast<size_t>(start * kRate);
    // The extra 0.4 seconds hold the release, which has sunk to exp(-4.8), under one percent, when
    // the note is cut off.
    const size_t count = static_cast<size_t>((length + 0.4) * kRate);
    // The squares of the two gains add up to volume squared, so a note keeps its loudness wherever
    // it is panned; pan 0 gives each side about 0.71 of the volume.
    const double left = volume * std::sqrt(0.5 * (1.0 - pan)), right = volume * std::sqrt(0.5 * (1.0 + pan));
    for (size_t i = 0; i < count && first + i < m_left.size(); ++i) {
      const double t = static_cast<double>(i) / kRate;
      const double attack = std::min(1.0, t / 0.006);
      const double release = t > length ? std::exp(-(t - length) * 12.0) : 1.0;
      const double body = std::exp(-t * decay);
      double v = 0.0;
      for (int h = 1; h <= 4; ++h) v += std::sin(2 * kPi * f * h * t) * std::exp(-t * decay * h * 0.7) / (h * h);
      v *= attack * release * (0.35 + 0.65 * body);
      m_left[first + i] += v * left;
      m_right[first + i] += v * right;
    }
  }

  std::vector<int16_t> Samples() const {
    // Starts just above zero so that a silent mix does not divide by zero below.
    double peak = 1e-9;
    for (size_t i = 0; i < m_left.size(); ++i) peak = std::max({peak, std::abs(m_left[i]), std::abs(m_right[i])});
    // One gain for both channels keeps the panning intact.
    const double gain = kPeak * 32767.0 / peak;
    std::vector<int16_t> samples(m_left.size() * kChannels);
    const size_t fade = static_cast<size_t>(2.0 * kRate);
    for (size_t i = 0; i < m_left.size(); ++i) {
      // The last two seconds fade out.
      const double tail = i + fade > m_left.size() ? static_cast<double>(m_left.size() - i) / fade : 1.0;
      samples[2 * i] = static_cast<int16_t>(std::lround(m_left[i] * gain * tail));
      samples[2 * i + 1] = static_cast<int16_t>(std::lround(m_right[i] * gain * tail));
    }
    return samples;
  }

 private:
  // m_left has to be declared first, because the constructor sizes m_right from it.
  std::vector<double> m_left, m_right;
};

}  // namespace

bool WriteSampleTune(const std::string& path) {
  Mixer mixer(kSampleTuneSeconds);
  for (int bar = 0; bar < kBars - 1; ++bar) {
    const Chord& chord = kChords[bar % 8];
    const double at = bar * kBar;
    mixer.Note(at, 2 * kBeat, chord.bass, 0.9, 0.0, 1.2);
    // Seven semitones up: the fifth above the bass, for the second half of the bar.
    mixer.Note(at + 2 * kBeat, 2 * kBeat, chord.bass + 7, 0.6, 0.0, 1.5);
    for (int eighth = 0; eighth < 8; ++eighth)
      mixer.Note(at + eighth * kBeat / 2, kBeat / 2, chord.notes[eighth % 4], 0.28, -0.35, 3.0);
    // The melody comes in with the second half of the first round.
    if (bar >= 4) {
      for (int beat = 0; beat < 4; ++beat) {
        const int note = kMelody[bar % 8][beat];
        // The eighth bar of a round has one note and three rests, so that note is held for the
        // whole bar.
        const double length = bar % 8 == 7 && beat == 0 ? 4 * kBeat : kBeat;
        if (note) mixer.Note(at + beat * kBeat, length, note, 0.55, 0.3, 2.0);
      }
    }
  }
  // The last bar: the home chord, held.
  const double last = (kBars - 1) * kBar;
  // Starts at 57.6 seconds, shortly before the fade at 58. Only 67 is odd, so it alone sounds from
  // the right.
  for (int note : {48, 60, 64, 67, 72}) mixer.Note(last, kBar, note, 0.45, note % 2 ? 0.3 : -0.3, 0.8);
  const std::vector<int16_t> samples = mixer.Samples();
  return VrWriteSoundFile(path.c_str(), samples.data(), static_cast<int64_t>(samples.size() / kChannels), kChannels,
                          kRate, kBitRate);
}
