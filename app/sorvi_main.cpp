// The program: the platform's UI thread and resources, then WinMain with the
// command line as the device hands it over. A start whose desktop cannot be
// reached ends here with status 1 (the reason is on stderr).
#include <string>

#include "app/app_instance.h"
#include "app/app_screens.h"
#include "flashui/flash_seams.h"
#include "platform/backend.h"
#include "platform/message.h"
#include "platform/resources.h"
#include "platform/window.h"
#include "resources/resources.h"

int main(int argc, char** argv) {
  std::u16string commandLine = AppCommandLine(argc, argv);
  // "kl" only asks the running copy to close: it needs no desktop, and
  // ends that copy even while its display is gone.
  if (commandLine == u"kl") StartBackend(BACKEND_HEADLESS);
  if (!InitUiThread()) return 1;
  RegisterSorviResources();
  FillAppSeams(&AppSeams);
  FillFlashcardSeams(&AppSeams);
  return WinMain(GetModuleHandleW(nullptr), nullptr, commandLine.data(), SW_SHOWNORMAL);
}
