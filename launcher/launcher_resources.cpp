#include "launcher/launcher_resources.h"

#include "platform/resources.h"

void RegisterLauncherResources() {
  RegisterStringResource(kLauncherTitleString, u"Sorvi");
  RegisterStringResource(kLauncherClassString, u"SORVIENGINE");
  RegisterStringResource(kLauncherOkString, u"OK");
  RegisterStringResource(kLauncherHelpString, u"HELP");
}
