// A label that shows a value beside its caption, read by screen readers with the caption
// ("Fix: RTK fixed"): a name of the caption alone would hide the value.
#pragma once

#include <QString>

class QLabel;

// Shows `value` and names the label "caption: value". An unchanged value is left alone, as each
// new name is an event for screen readers.
void showValue(QLabel *label, QString const &caption, QString const &value);
