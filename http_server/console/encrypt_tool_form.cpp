/*
 * Builds the encrypt tool dialog: a command box and a key box feed the server's string cipher, and
 * the result box shows the enciphered string. The constructor lays the controls out once. Every
 * showing centres the window and empties all three boxes through FormShow. The encrypt button runs
 * BitBtn2Click, which reads both boxes as bytes and writes the cipher's output back as text.
 */
#include "http_server/console/encrypt_tool_form.h"

#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "http_server/console/console_byte_text.h"
#include "http_server/console/console_window_look.h"

namespace {

QLineEdit* NamedEdit(const char* name, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  return edit;
}

QLabel* RedLabel(const char* caption, QWidget* parent) {
  auto* label = new QLabel(QString::fromLatin1(caption), parent);
  QPalette palette = label->palette();
  // Only the text colour changes; the rest of the label's palette stays as inherited.
  palette.setColor(QPalette::WindowText, Qt::red);
  label->setPalette(palette);
  return label;
}

}  // namespace

TfEncryptTool::TfEncryptTool(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fEncryptTool"));
  setWindowTitle(QStringLiteral("Web Command Encrypt Tool"));
  console::UseConsoleFont(this);
  BuildControls();
  resize(542, 351);
}

void TfEncryptTool::BuildControls() {
  auto* input = new QGroupBox(QStringLiteral("Command String Input "), this);
  EdCmdStr = NamedEdit("EdCmdStr", input);
  EdEncryptKeyStr = NamedEdit("EdEncryptKeyStr", input);
  BitBtn2 = new QPushButton(QStringLiteral("Starting Encrypt ....... "), input);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  // With autoDefault off, neither button becomes the dialog's default, so Enter in a box presses
  // neither.
  BitBtn2->setAutoDefault(false);
  auto* inputLayout = new QVBoxLayout(input);
  inputLayout->addWidget(new QLabel(QStringLiteral("Command String :"), input));
  inputLayout->addWidget(EdCmdStr);
  inputLayout->addWidget(RedLabel("Encrypt Key String :", input));
  inputLayout->addWidget(EdEncryptKeyStr);
  inputLayout->addWidget(BitBtn2, 0, Qt::AlignRight);

  auto* result = new QGroupBox(QStringLiteral("Result String with Encrypt "), this);
  EdResultStr = NamedEdit("EdResultStr", result);
  auto* resultLayout = new QVBoxLayout(result);
  resultLayout->addWidget(new QLabel(QStringLiteral("Command String ( After Encrypt ) :"), result));
  resultLayout->addWidget(EdResultStr);

  auto* bottom = new QFrame(this);
  bottom->setFrameShape(QFrame::StyledPanel);
  BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton),
                            QStringLiteral("&Close"), bottom);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn1->setAutoDefault(false);
  auto* bottomLayout = new QHBoxLayout(bottom);
  // A slim panel, as the platform's bottom-aligned panel is, so that the window keeps its size.
  bottomLayout->setContentsMargins(6, 3, 6, 3);
  bottomLayout->addStretch();
  bottomLayout->addWidget(BitBtn1);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(input);
  layout->addWidget(result);
  layout->addStretch();
  layout->addWidget(bottom);

  connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
  // Close rejects the dialog, which hides it and ends a modal showing.
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
}

void TfEncryptTool::showEvent(QShowEvent* event) {
  // Each showing centres the window and then empties the boxes, so no command or key from an
  // earlier use stays.
  QDialog::showEvent(event);
  // Centred on the desktop.
  console::CentreOnScreen(this);
  FormShow();
}

void TfEncryptTool::FormShow() {
  EdCmdStr->clear();
  EdResultStr->clear();
  EdEncryptKeyStr->clear();
}

void TfEncryptTool::BitBtn2Click() {
  // An empty key box means the component's DefaultKeyStr.
  std::string enciphered = StrEncryptor.EncryptStr(console::TypedBytes(EdCmdStr->text()),
                                                   console::TypedBytes(EdEncryptKeyStr->text()),
                                                   true);
  // ShowBytes turns the enciphered bytes back into text for display; a later edit of the command
  // box leaves this result as it is until the button is pressed again.
  EdResultStr->setText(console::ShowBytes(enciphered));
}
