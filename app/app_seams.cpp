#include "app/app_seams.h"

MainSeams AppSeams = {};

HWND AppMainWindow = nullptr;
HWND AppTestWindow = nullptr;
HWND AppReaderWindow = nullptr;
HWND AppManageCardsWindow = nullptr;

void (*AppMainAction)(int action, int argument) = nullptr;
void (*AppMainRetakeInput)() = nullptr;
