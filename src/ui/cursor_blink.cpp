#include "cursor_blink.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QStyleHints>

CursorBlinkTimeout::CursorBlinkTimeout(int blinkForMs, QObject *parent)
    : QObject(parent), flashTime_(QGuiApplication::styleHints()->cursorFlashTime()) {
  stop_.setSingleShot(true);
  stop_.setInterval(blinkForMs);
  // A flash time of 0 shows the cursor steadily.
  connect(&stop_, &QTimer::timeout, this, [] { QGuiApplication::styleHints()->setCursorFlashTime(0); });
  stop_.start();
  QCoreApplication::instance()->installEventFilter(this);
}

CursorBlinkTimeout::~CursorBlinkTimeout() { QGuiApplication::styleHints()->setCursorFlashTime(flashTime_); }

bool CursorBlinkTimeout::eventFilter(QObject *watched, QEvent *event) {
  switch (event->type()) {
  case QEvent::KeyPress:
  case QEvent::MouseButtonPress:
  case QEvent::Wheel:
  case QEvent::InputMethod:
    // Restarting an active timer for every event of a burst costs nothing worth saving.
    if (!stop_.isActive())
      QGuiApplication::styleHints()->setCursorFlashTime(flashTime_);
    stop_.start();
    break;
  default:
    break;
  }
  return QObject::eventFilter(watched, event);
}
