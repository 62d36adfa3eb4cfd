/*
 * Decodes the photos once into frames that stay in memory, then has libavfilter turn them into a
 * show of still and zooming clips with cross-fades. The constructor fills the picture list, or
 * leaves it empty if one photo fails. Each run writes the graph as text, joins its labels to one
 * buffer source per scene and a single sink, feeds every source one picture, and pulls frames
 * until it has enough or the graph ends. The graph is built and freed within the run, while the
 * pictures last as long as the object and serve further runs.
 */
#include "bench/playback/filter_graph_peer.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
}

#include <cmath>
#include <cstdio>
#include <cstring>

#include "imaging/bitmap.h"

namespace {

constexpr int kDecodedWidth = 2560;
constexpr int kFramesPerSecond = 25;
constexpr double kZoomEnd = 1.4;
constexpr double kZoomX = 0.6;
constexpr double kZoomY = 0.55;

// A photo as a B,G,R,A frame of the decoded width.
AVFrame* Decode(const std::string& path) {
  ClBitmap photo;
  if (!photo.LoadFile(path.c_str(), BITMAP_FILE_UNKNOWN, nullptr, ClRgb{0, 0, 0, 255})) return nullptr;
  // Keeps the photo's proportions: 4000 x 3000 becomes 2560 x 1920.
  const int height = static_cast<int>(std::lround(static_cast<double>(photo.height) * kDecodedWidth / photo.width));
  ClBitmap scaled(kDecodedWidth, height, TPL_FORMAT_BGRA);
  const int converted = TPLConvertImage(&scaled, &photo);
  photo.Free();
  AVFrame* frame = av_frame_alloc();
  frame->format = AV_PIX_FMT_BGRA;
  frame->width = kDecodedWidth;
  frame->height = height;
  // The buffer is allocated from the format and size set just above, so those must come first.
  if (converted != TPL_OK || av_frame_get_buffer(frame, 0) < 0) {
    scaled.Free();
    av_frame_free(&frame);
    return nullptr;
  }
  // Copied row by row, since the frame's line size may include padding that differs from the
  // bitmap's stride.
  for (int y = 0; y < height; ++y)
    std::memcpy(frame->data[0] + static_cast<ptrdiff_t>(y) * frame->linesize[0],
                scaled.pixels + static_cast<ptrdiff_t>(y) * scaled.stride, static_cast<size_t>(kDecodedWidth) * 4);
  scaled.Free();
  return frame;
}

}  // namespace

FilterGraphPeer::FilterGraphPeer(const std::string& folder, int photos, double sceneSeconds, double overlapSeconds,
                                 int width, int height, int threads)
    : m_sceneSeconds(sceneSeconds),
      m_overlapSeconds(overlapSeconds),
      m_width(width),
      m_height(height),
      m_threads(threads) {
  for (int i = 0; i < photos; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/photo%02d.jpg", i + 1);
    AVFrame* picture = Decode(folder + name);
    if (!picture) {
      // One missing photo discards them all, so IsReady tells a full set from none.
      for (AVFrame*& made : m_pictures) av_frame_free(&made);
      m_pictures.clear();
      return;
    }
    m_pictures.push_back(picture);
  }
}

FilterGraphPeer::~FilterGraphPeer() {
  for (AVFrame*& picture : m_pictures) av_frame_free(&picture);
}

std::string FilterGraphPeer::Description(int scenes) const {
  // A clip lasts its scene plus the overlap, so that it still has frames while the next one fades
  // in: 5 s and 1 s give 150 frames.
  const int clipFrames = static_cast<int>(std::lround((m_sceneSeconds + m_overlapSeconds) * kFramesPerSecond));
  char part[512];
  std::string graph;
  for (int i = 0; i < scenes; ++i) {
    // Odd scenes zoom and even ones hold still. With 150 frames the zoom is 1 + 0.4 * on / 149,
    // which reaches 1.4 at on = 149. The x and y factors split the cropped-away margin, so at 1.4
    // a 2560-pixel width leaves 731 pixels, of which 60 percent, about 439, lie to the left.
    if (i % 2)
      std::snprintf(part, sizeof part,
                    "[in%d]crop=iw:iw*9/16,zoompan=z='1+%g*on/%d':x='(iw-iw/zoom)*%g':y='(ih-ih/zoom)*%g':d=%d:"
                    "s=%dx%d:fps=%d,format=gbrp[z%d];",
                    i, kZoomEnd - 1.0, clipFrames - 1, kZoomX, kZoomY, clipFrames, m_width, m_height, kFramesPerSecond,
                    i);
    else
      std::snprintf(part, sizeof part, "[in%d]crop=iw:iw*9/16,zoompan=z=1:d=%d:s=%dx%d:fps=%d,format=gbrp[z%d];", i,
                    clipFrames, m_width, m_height, kFramesPerSecond, i);
    graph += part;
  }
  // The label of the chain so far: z0 and z1 fade into x1, then x1 and z2 into x2. A single scene
  // has no fade and goes straight from z0 to the output.
  std::string last = "z0";
  for (int i = 1; i < scenes; ++i) {
    // Offsets count from the start of the joined stream, so with 5-s scenes the fades begin at 5,
    // 10 and 15 s.
    std::snprintf(part, sizeof part, "[%s][z%d]xfade=transition=fade:duration=%g:offset=%g[x%d];", last.c_str(), i,
                  m_overlapSeconds, i * m_sceneSeconds, i);
    graph += part;
    last = "x" + std::to_string(i);
  }
  graph += "[" + last + "]format=bgra[out]";
  return graph;
}

int FilterGraphPeer::Run(int frames) {
  // Takes the scenes the frames span plus one, up to the number of pictures: 1500 frames are 60 s,
  // or 12 scenes of 5 s, so 13 are built.
  const int scenes =
      std::min(static_cast<int>(m_pictures.size()),
               static_cast<int>(std::ceil(static_cast<double>(frames) / kFramesPerSecond / m_sceneSeconds)) + 1);
  AVFilterGraph* graph = avfilter_graph_alloc();
  // The thread count has to be set before the first filter joins the graph.
  graph->nb_threads = m_threads;
  std::vector<AVFilterContext*> sources(static_cast<size_t>(scenes), nullptr);
  AVFilterContext* sink = nullptr;
  AVFilterInOut* outputs = nullptr;
  AVFilterInOut* inputs = nullptr;
  int made = 0;
  bool ok = true;
  for (int i = 0; i < scenes && ok; ++i) {
    const AVFrame* picture = m_pictures[static_cast<size_t>(i)];
    char args[256];
    std::snprintf(args, sizeof args, "video_size=%dx%d:pix_fmt=%d:time_base=1/%d:pixel_aspect=1/1", picture->width,
                  picture->height, AV_PIX_FMT_BGRA, kFramesPerSecond);
    const std::string name = "in" + std::to_string(i);
    ok = avfilter_graph_create_filter(&sources[static_cast<size_t>(i)], avfilter_get_by_name("buffer"), name.c_str(),
                                      args, nullptr, graph) >= 0;
    AVFilterInOut* out = avfilter_inout_alloc();
    // The name must match the [inN] label in the description, and it is allocated with av_strdup
    // because avfilter_inout_free releases it.
    out->name = av_strdup(name.c_str());
    out->filter_ctx = sources[static_cast<size_t>(i)];
    out->pad_idx = 0;
    out->next = outputs;
    outputs = out;
  }
  ok = ok &&
       avfilter_graph_create_filter(&sink, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr, graph) >= 0;
  inputs = avfilter_inout_alloc();
  inputs->name = av_strdup("out");
  inputs->filter_ctx = sink;
  inputs->pad_idx = 0;
  inputs->next = nullptr;
  // Seen from the parsed text, the sources are open outputs and the sink is an open input. The
  // call updates both lists to what remains unlinked, which is freed at the end.
  ok = ok && avfilter_graph_parse_ptr(graph, Description(scenes).c_str(), &inputs, &outputs, nullptr) >= 0;
  ok = ok && avfilter_graph_config(graph, nullptr) >= 0;
  for (int i = 0; i < scenes && ok; ++i) {
    // The clone shares the pixels through a reference. The buffer source takes that reference
    // over, so the stored picture stays usable for the next run.
    AVFrame* copy = av_frame_clone(m_pictures[static_cast<size_t>(i)]);
    copy->pts = 0;
    // The null frame marks the end of the stream: each source gives one picture, which zoompan
    // repeats for the clip's length.
    ok = av_buffersrc_add_frame(sources[static_cast<size_t>(i)], copy) >= 0 &&
         av_buffersrc_add_frame(sources[static_cast<size_t>(i)], nullptr) >= 0;
    av_frame_free(&copy);
  }
  AVFrame* frame = av_frame_alloc();
  while (ok && made < frames) {
    // Asking the sink drives the filters, so the rendering happens here. A negative result, at the
    // end of the stream or on an error, stops the count early.
    if (av_buffersink_get_frame(sink, frame) < 0) break;
    ++made;
    av_frame_unref(frame);
  }
  av_frame_free(&frame);
  avfilter_inout_free(&inputs);
  avfilter_inout_free(&outputs);
  avfilter_graph_free(&graph);
  return made;
}
