// The About window: product name and version. Created hidden at start; the console shows it
// modally. It has no code of its own beyond building its controls.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

class TfAboutBox : public QDialog {
 public:
  explicit TfAboutBox(QWidget* parent = nullptr);

  QLabel* ProgramIcon = nullptr;
  QLabel* ProductName = nullptr;
  QLabel* Version = nullptr;
  QPushButton* OKButton = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
};
