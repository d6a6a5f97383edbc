#include "work_folder.h"

// Windows has no system-wide adb to point at: the zip carries an adbtool/ folder beside the
// program, which is the folder Explorer starts it in.
QString enterWorkFolder(QString const &) { return {}; }
