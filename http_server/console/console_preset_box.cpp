#include "http_server/console/console_preset_box.h"

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QObject>

namespace console {
namespace {

// Takes Enter away from the box: an edit box of the platform does nothing on Enter, while
// Qt's box would pick the preset that equals the typed text and raise a choice.
class TEnterSwallower : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
      int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) return true;
    }
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

void MakePresetBox(QComboBox* box) {
  box->setEditable(true);
  box->setInsertPolicy(QComboBox::NoInsert);
  box->setCompleter(nullptr);
  auto* swallower = new TEnterSwallower(box);
  box->installEventFilter(swallower);
  box->lineEdit()->installEventFilter(swallower);
}

}  // namespace console
