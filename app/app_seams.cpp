#include "app/app_seams.h"

#include "app/popup_definition.h"
#include "app/zuzezur_avizod.h"

// Each screen sets its own entries as it lands.
void FillAppSeams(MainSeams* seams) {
  seams->showPopupDefinition = ShowPopupDefinition;
  seams->zuzezurAvizodLookup = [](int fromActivation) { return ZuzezurAvizodLookup(fromActivation, nullptr, nullptr); };
  seams->addTrayIcon = [](HWND) { AddZuzezurAvizodNotification(); };
  seams->removeTrayIcon = [](HWND) { RemoveZuzezurAvizodNotification(); };
}
