// The peer of the preview's render pool: an FFmpeg filter graph that makes
// the frames of the standard show from the photos decoded once at 2560
// pixels wide: each photo cropped to 16:9 and moved by zoompan (still, or a
// zoom to 1.4 on every second one), cross-faded into the next (xfade=fade),
// and given out as 1280 x 720 B,G,R,A.
#pragma once

#include <string>
#include <vector>

struct AVFrame;

class FilterGraphPeer {
 public:
  FilterGraphPeer(const std::string& folder, int photos, double sceneSeconds, double overlapSeconds, int width,
                  int height, int threads);
  ~FilterGraphPeer();
  FilterGraphPeer(const FilterGraphPeer&) = delete;
  FilterGraphPeer& operator=(const FilterGraphPeer&) = delete;

  bool IsReady() const { return !m_pictures.empty(); }
  // Builds the graph and pulls the frames; how many came out.
  int Run(int frames);

 private:
  std::string Description(int scenes) const;

  std::vector<AVFrame*> m_pictures;
  double m_sceneSeconds;
  double m_overlapSeconds;
  int m_width;
  int m_height;
  int m_threads;
};
