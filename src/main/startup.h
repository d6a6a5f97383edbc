// The application's four windows, created in a fixed order and reached through global pointers.
#pragma once

#include <QString>

// Creates the main window (which starts the hidden console and fixes the settings file path), then
// the NTRIP options dialog, the flash dialog and the launcher, which read their settings as they
// are created. `iniFileName` empty: the settings file beside the executable.
void createApplicationWindows(QString const &iniFileName = QString());

// Destroys the windows, the dialogs first; the main window's destruction shuts the console down.
void destroyApplicationWindows();
