#include "mainwindow.h"

bool TForm2::SaveSettings() { return true; }
