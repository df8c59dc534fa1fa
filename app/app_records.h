// The application's saved records written now: the lookup session's
// history and the engine's records, which every screen that changes them
// saves at once rather than wait for shutdown. UI thread only.
#pragma once

// Saves the history and engine records; with reinstallTrayIcon the tray
// icon is put back first.
void SaveStateToRegistry(bool reinstallTrayIcon);
