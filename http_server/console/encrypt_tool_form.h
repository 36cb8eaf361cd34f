// The encrypt tool window ("PathInfo Options"): enciphers a command string under a key with the
// server's string cipher, so a person can build an enciphered command by hand. The console
// creates it on demand, shows it modally and destroys it when it closes.
#pragma once

#include <QDialog>

#include "http_server/core/str_encryptor.h"

class QLineEdit;
class QPushButton;

class TfEncryptTool : public QDialog {
 public:
  explicit TfEncryptTool(QWidget* parent = nullptr);

  // Empties the three boxes; runs at every showing.
  void FormShow();
  // Fills the result box with the command string enciphered under the key, or under the
  // cipher component's default key when the key box is empty.
  void BitBtn2Click();

  QLineEdit* EdCmdStr = nullptr;
  QLineEdit* EdEncryptKeyStr = nullptr;
  QLineEdit* EdResultStr = nullptr;
  QPushButton* BitBtn2 = nullptr;
  QPushButton* BitBtn1 = nullptr;
  // The server's cipher component, with its default key.
  http_server::TStrEncryptor StrEncryptor;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BuildControls();
};
