#include "app/app_seams.h"

MainSeams AppSeams = {};

HWND AppMainWindow = nullptr;
HWND AppTestWindow = nullptr;
HWND AppReaderWindow = nullptr;
HWND AppManageCardsWindow = nullptr;

MainWindowSeams AppMainSeams = {};
