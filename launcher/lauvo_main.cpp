// lauvo: the launcher program. It opens no window, so it starts no display.
#include "launcher/launcher_program.h"
#include "launcher/launcher_resources.h"
#include "platform/resources.h"

int main() {
  RegisterLauncherResources();
  WCHAR commandLine[1] = {};
  return LauncherWinMain(GetModuleHandleW(nullptr), nullptr, commandLine, 0);
}
