// The sample project's music: a calm tune of sixty seconds (bass, a
// broken chord and a melody over four chords, ending on a held chord),
// synthesised here and encoded as the shipped styles' music is.
#pragma once

#include <string>

constexpr double kSampleTuneSeconds = 60.0;

// Writes the tune as an MP3 file; false when it cannot be written.
bool WriteSampleTune(const std::string& path);
