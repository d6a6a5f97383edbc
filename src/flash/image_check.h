// What keeps an image file from being flashed, found before anything is sent to the receiver:
// fastboot would only say so seconds into the sequence, and an empty file it flashes as if it
// were an image.
#pragma once

#include <QString>

#include <string>

// The sentence that names the `partition` ("boot", "system", "user") image at `path` (8-bit text in
// the system code page, as handed to fastboot) and what is wrong with it: missing, a folder or
// other non-file, unreadable, empty. Empty when it can be flashed. A relative path is taken from
// the current folder, where the console runs.
QString imageProblem(QString const &partition, std::string const &path);
