// The colour an X display shows at a point, read back from a picture of its
// root window (ImageMagick's import): for the tests that drive a real X
// server and ask what covers what.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/surface.h"

namespace shellcmd {

// 0x00RRGGBB, or 0xFFFFFFFF when no picture could be had. The picture goes
// to `scratch` and is removed again: name it by the process, since two runs
// side by side (each in an X server of its own) may share a folder.
inline uint32_t DisplayPixel(const std::string& scratch, int x, int y) {
  std::filesystem::remove(scratch);
  const bool taken = std::system(("timeout 30 import -window root '" + scratch + "' > /dev/null 2>&1").c_str()) == 0;
  Surface* s = taken ? LoadSurfacePng(scratch.c_str()) : nullptr;
  std::filesystem::remove(scratch);
  if (!s) return 0xFFFFFFFFu;
  const uint32_t pixel =
      x >= 0 && y >= 0 && x < s->width && y < s->height ? SurfaceRow(s, y)[x] & 0xFFFFFFu : 0xFFFFFFFFu;
  DestroySurface(s);
  return pixel;
}

}  // namespace shellcmd
