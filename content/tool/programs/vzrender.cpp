// vzrender MODULE OUT.wav [--rate HZ] [--stereo]: renders a tracker module through the
// game's song player and mixer, at the game's mix, into a 16-bit WAVE file, stopping at the
// song's end (or at one hour for a song whose order flow never returns, said on stderr).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "content/tool/song_render.h"
#include "platform/qv_file.h"

static const char* LoadFailure(QVStatus st) {
  switch (st) {
    case QVSTATUS_NOTFOUND: return "cannot open it";
    case QVSTATUS_NODATA: return "empty or short read";
    case QVSTATUS_BADSIZE: return "larger than a module can be";
    case QVSTATUS_UNSUPPORTED: return "not an Impulse Tracker or Scream Tracker 3 module";
    case QVSTATUS_NOMEMORY: return "out of memory";
    default: return "damaged module";
  }
}

static int Usage() {
  std::fprintf(stderr, "usage: vzrender MODULE OUT.wav [--rate HZ] [--stereo]\n");
  return 2;
}

int main(int argc, char** argv) {
  std::string in, out;
  VZSongRenderOptions options;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--stereo") {
      options.stereo = true;
    } else if (a == "--rate" && i + 1 < argc) {
      long r = std::strtol(argv[++i], nullptr, 10);
      if (r < 4000 || r > 65535) {
        std::fprintf(stderr, "vzrender: rate must be 4000..65535\n");
        return 2;
      }
      options.rate = uint16_t(r);
    } else if (!a.empty() && a[0] == '-') {
      return Usage();
    } else if (in.empty()) {
      in = a;
    } else if (out.empty()) {
      out = a;
    } else {
      return Usage();
    }
  }
  if (in.empty() || out.empty()) return Usage();
  VZSongRender render;
  const QVStatus st = VZRenderSongFile(in, options, &render);
  if (st < 0) {
    std::fprintf(stderr, "vzrender: cannot load %s (%s)\n", in.c_str(), LoadFailure(st));
    return 1;
  }
  if (!render.reachedEnd)
    std::fprintf(stderr,
                 "vzrender: %s never returns to an order already played; stopped at the %.0f s limit\n",
                 in.c_str(), double(render.frames) / options.rate);
  std::vector<uint8_t> wav = VZWaveFile(render.samples, options.rate, options.stereo);
  if (!QVWriteWholeFile(out, wav.data(), wav.size())) {
    std::fprintf(stderr, "vzrender: cannot write %s\n", out.c_str());
    return 1;
  }
  std::printf("%s: %.3f s, %zu rows%s\n", in.c_str(), double(render.frames) / options.rate,
              render.rows.size(), render.reachedEnd ? "" : " (cut at the length limit)");
  return 0;
}
