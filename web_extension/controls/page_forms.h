// The four page form classes of the demonstration application: plain forms with no code
// of their own; everything they hold comes from their page definitions.
#pragma once

#include "platform/components/forms.h"

namespace html {

class TfWebDesignForm : public platform::TForm {
  PLATFORM_CLASS(TfWebDesignForm, platform::TForm)
 public:
  using TForm::TForm;
};

class TfWebResultPage : public platform::TForm {
  PLATFORM_CLASS(TfWebResultPage, platform::TForm)
 public:
  using TForm::TForm;
};

class TfWebRegDataForm : public platform::TForm {
  PLATFORM_CLASS(TfWebRegDataForm, platform::TForm)
 public:
  using TForm::TForm;
};

class TfWebEventTest : public platform::TForm {
  PLATFORM_CLASS(TfWebEventTest, platform::TForm)
 public:
  using TForm::TForm;
};

}  // namespace html
