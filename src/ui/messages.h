// Message boxes of the program, behind one function so that tests can answer them.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace messages {

enum class Icon { None, Information, Error };
enum class Buttons { Ok, OkCancel, YesNo };
enum class Answer { Ok, Cancel, Yes, No };

struct Box {
  QWidget *parent = nullptr;
  Icon icon = Icon::None;
  QString caption;
  QString text;
  Buttons buttons = Buttons::Ok;
};

// Shows `box` modally and returns the button the user chose. Closing the box with Escape or its
// close button gives Cancel or No where the box has one, otherwise Ok.
Answer show(Box const &box);

// Plain notice with one OK button and the application's name as caption.
void notify(QWidget *parent, QString const &text);

// The "Error" box for a failed operating-system call.
void reportSystemError(QString const &operation, int code);

// Tests install a responder that answers boxes without showing them; an empty one restores boxes.
using Responder = std::function<Answer(Box const &)>;
void setResponder(Responder responder);

} // namespace messages
