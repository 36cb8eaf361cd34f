/*
 * Builds the About dialog: a sunken panel with the program's icon, product name and version, above
 * a centred OK button that accepts the dialog. The icon is the application's window icon, or the
 * style's computer icon when none is set, scaled to a fixed 65 by 57 place. The dialog keeps a
 * fixed 298 by 153 size and centres itself on the screen each time it is shown.
 */
#include "http_server/console/about_box.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "http_server/console/console_window_look.h"

namespace {

QPixmap ProgramPixmap(const QWidget* window) {
  QIcon icon = QApplication::windowIcon();
  // Without a window icon the style's stock computer icon stands in, so the label is never empty.
  if (icon.isNull()) icon = window->style()->standardIcon(QStyle::SP_ComputerIcon);
  // Stretched to the icon's place, as the form does.
  return icon.pixmap(64, 64).scaled(65, 57, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

TfAboutBox::TfAboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("fAboutBox"));
  setWindowTitle(QStringLiteral("About"));
  console::UseConsoleFont(this);

  auto* panel = new QFrame(this);
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  ProgramIcon = new QLabel(panel);
  ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
  // Fixed to the pixmap's own 65 by 57 size, so the scaled icon fills the label exactly.
  ProgramIcon->setFixedSize(65, 57);
  ProgramIcon->setPixmap(ProgramPixmap(this));
  ProductName = new QLabel(QStringLiteral("Talvenn 2005"), panel);
  ProductName->setObjectName(QStringLiteral("ProductName"));
  Version = new QLabel(QStringLiteral("Version    1.0  Desktop"), panel);
  Version->setObjectName(QStringLiteral("Version"));
  auto* panelLayout = new QGridLayout(panel);
  // The icon spans both text rows, top-aligned; stretching column 1 gives all spare width to the
  // two texts.
  panelLayout->addWidget(ProgramIcon, 0, 0, 2, 1, Qt::AlignTop);
  panelLayout->addWidget(ProductName, 0, 1);
  panelLayout->addWidget(Version, 1, 1);
  panelLayout->setColumnStretch(1, 1);

  OKButton = new QPushButton(QStringLiteral("OK"), this);
  OKButton->setObjectName(QStringLiteral("OKButton"));
  OKButton->setDefault(true);
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
  auto* buttonRow = new QHBoxLayout();
  // Stretches on both sides keep the button centred in the row.
  buttonRow->addStretch();
  buttonRow->addWidget(OKButton);
  buttonRow->addStretch();

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(panel, 1);
  layout->addLayout(buttonRow);
  setFixedSize(298, 153);
}

// Centring follows the base showEvent, so the dialog is placed at its fixed size each time it
// opens.
void TfAboutBox::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  console::CentreOnScreen(this);
}
