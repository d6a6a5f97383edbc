// The folder the program works in: its command lines name the device tools as adbtool/adb and
// adbtool/fastboot, relative to the current folder.
#pragma once

#include <QString>

// When the current folder has no adbtool/ but the system has adb and fastboot on its PATH (as after
// installing Rovanta's Debian package), makes `home`/rovanta-work the current folder, with an
// adbtool/ whose links point at the system's tools; links already there are kept, so a vendor's own
// tools put in their place stay. Returns the folder it moved to, or an empty text when it stayed.
QString enterWorkFolder(QString const &home);
