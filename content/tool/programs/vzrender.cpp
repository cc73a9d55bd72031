// vzrender MODULE OUT.wav [--rate HZ] [--stereo]: renders a tracker module through the
// game's song player and mixer into a 16-bit WAVE file, stopping at the song's end.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "content/tool/song_render.h"
#include "platform/qv_file.h"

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
  if (VZRenderSongFile(in, options, &render) < 0) {
    std::fprintf(stderr, "vzrender: cannot load %s\n", in.c_str());
    return 1;
  }
  std::vector<uint8_t> wav = VZWaveFile(render.samples, options.rate, options.stereo);
  if (!QVWriteWholeFile(out, wav.data(), wav.size())) {
    std::fprintf(stderr, "vzrender: cannot write %s\n", out.c_str());
    return 1;
  }
  std::printf("%s: %.3f s, %zu rows%s\n", in.c_str(), double(render.frames) / options.rate,
              render.rows.size(), render.reachedEnd ? "" : " (cut at the length limit)");
  return 0;
}
