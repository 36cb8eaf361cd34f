/*
 * UseConsoleFont gives a widget the first installed CJK family from a fixed preference list at 9
 * points. CentreOnScreen moves a window to the centre of its screen's available area.
 */
#include "http_server/console/console_window_look.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QWidget>

namespace console {
namespace {

QString CjkFamily() {
  const QStringList families = QFontDatabase::families();
  for (const char* wanted : {"Noto Sans CJK TC", "Noto Sans TC", "WenQuanYi Zen Hei",
                             "Noto Sans CJK SC", "Noto Serif CJK TC"}) {
    if (families.contains(QString::fromLatin1(wanted))) return QString::fromLatin1(wanted);
  }
  return {};
}

}  // namespace

void UseConsoleFont(QWidget* widget) {
  // The font database is searched once; when no family is found, every widget keeps its own font.
  static const QString family = CjkFamily();
  if (family.isEmpty()) return;
  QFont font = widget->font();
  font.setFamily(family);
  // The platform's console font: 9 points.
  font.setPointSize(9);
  widget->setFont(font);
}

void CentreOnScreen(QWidget* window) {
  QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  // The frame rectangle, title bar included, is what gets centred.
  QRect frame = window->frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  window->move(frame.topLeft());
}

}  // namespace console
