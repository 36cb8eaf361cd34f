// The About window: its product name and version text, shown modally and closed with OK.
#include "http_server/console/about_box.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "console_test_support.h"

namespace {

TEST(AboutBox, ShowsTheProductAndVersionAndClosesWithOk) {
  TfAboutBox about;
  EXPECT_EQ(about.objectName(), QStringLiteral("fAboutBox"));
  EXPECT_EQ(about.windowTitle(), QStringLiteral("About"));
  EXPECT_EQ(about.ProductName->text(), QStringLiteral("Talvenn 2005"));
  EXPECT_EQ(about.Version->text(), QStringLiteral("Version    1.0  Desktop"));
  EXPECT_TRUE(about.OKButton->isDefault());
  EXPECT_EQ(about.size(), QSize(298, 153));
  // The answer runs once exec makes the dialog the active modal widget. It saves a screenshot,
  // then clicks the button named OKButton. A missing button would reject the dialog, so a result
  // of Accepted shows that the button was found and clicked.
  console_test::ModalAnswer answer([](QWidget* modal) {
    console_test::SaveScreenshot(modal, QStringLiteral("about_window"));
    console_test::ClickButtonNamed("OKButton")(modal);
  });
  EXPECT_EQ(about.exec(), QDialog::Accepted);
  // Answered is set only when some modal window was seen, so a dialog that returned without ever
  // showing fails here.
  EXPECT_TRUE(answer.Answered());
}

}  // namespace
