/*
 * Sets a label's text and its screen-reader name together, and skips both when the text is
 * unchanged and a name is already set.
 */
#include "value_label.h"

#include <QLabel>

void showValue(QLabel *label, QString const &caption, QString const &value) {
  if (label->text() == value && !label->accessibleName().isEmpty())
    return;
  label->setText(value);
  label->setAccessibleName(caption + QStringLiteral(": ") + value);
}
