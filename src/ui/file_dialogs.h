// File choosers of the program, behind one function so that tests can answer them.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace filedialogs {

struct Request {
  enum class Kind { Open, Save };
  QWidget *parent = nullptr;
  Kind kind = Kind::Open;
  QString directory;     // initial folder; empty for the current one
  QString filter;        // in the form "description|*.a;*.b|description|*.c"
  QString defaultSuffix; // added to a saved name typed without an extension
};

// Shows the chooser and returns the chosen file's full path, empty when the user cancelled.
// A saved name gets `defaultSuffix` when it has no extension of its own.
QString ask(Request const &request);

// "bin;ubi|*.img;*.ubi|all|*.*" -> "bin;ubi (*.img *.ubi);;all (*.*)"
QString qtFilter(QString const &filter);

// `path` with ".suffix" added when its file name has no extension.
QString withDefaultSuffix(QString const &path, QString const &suffix);

// Tests install a responder that answers instead of a chooser; an empty one restores choosers.
void setResponder(std::function<QString(Request const &)> responder);

} // namespace filedialogs
