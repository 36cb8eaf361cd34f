/*
 * Keeps the four page forms of the demo in one function-local static. It loads them from their
 * page definitions with a registry of the HTML control classes, then finds each form's page by
 * name. CreatePageForms frees any earlier forms and loads all four in order. A thrown failure is
 * kept in an exception_ptr, which OnAppWebEvent raises again on every request. The page pointers
 * point into the forms, so they are cleared before the forms are freed.
 */
#include "web_extension/app/demo_application.h"

#include <memory>
#include <string>

#include "platform/base/exceptions.h"
#include "platform/components/class_registry.h"
#include "platform/components/form_loader.h"
#include "web_extension/app/page_choice.h"
#include "web_extension/controls/register_controls.h"
#include "web_extension/pages/page_definitions.h"

namespace web_extension::demo {

namespace {

// The application object: it owns the forms from the library's load to its unload.
struct PageForms {
  // Owned forms, in load order.
  std::unique_ptr<platform::TForm> design, result, regData, eventTest;
  // Non-owning pointers to pages inside the forms above; they are valid only while those forms
  // live.
  html::TAdv_Html_Page *mainPage = nullptr, *resultPage = nullptr, *custDataRegPage = nullptr,
                       *eventPage = nullptr;
  std::exception_ptr failure;
};

PageForms& Forms() {
  // The object is built on first use, so a load-time constructor can call this without depending
  // on static initialisation order.
  static PageForms forms;
  return forms;
}

platform::ClassRegistry PageClasses() {
  platform::ClassRegistry registry;
  html::RegisterHtmlControlClasses(registry);
  return registry;
}

std::unique_ptr<platform::TForm> LoadPageForm(const char* formName,
                                              const platform::ClassRegistry& registry) {
  // For example, "fWebDesignForm" loads the definition named "fWebDesignForm.pagedef".
  std::string definitionName = std::string(formName) + ".pagedef";
  return platform::LoadForm(pages::PageDefinition(formName), definitionName, registry);
}

html::TAdv_Html_Page* PageOf(const platform::TForm& form, const char* pageName) {
  auto* page = platform::FindComponentAs<html::TAdv_Html_Page>(form, pageName);
  if (page == nullptr)
    throw platform::EClassNotFound(std::string("Page ") + pageName + " not found in " +
                                   form.Name());
  return page;
}

// All four forms load before any page is looked up. A throw partway leaves the earlier forms
// stored, and CreatePageForms then frees them.
void LoadAll(PageForms& forms) {
  platform::ClassRegistry registry = PageClasses();
  forms.design = LoadPageForm("fWebDesignForm", registry);
  forms.result = LoadPageForm("fWebResultPage", registry);
  forms.regData = LoadPageForm("fWebRegDataForm", registry);
  forms.eventTest = LoadPageForm("fWebEventTest", registry);
  forms.mainPage = PageOf(*forms.design, "MainPage");
  forms.resultPage = PageOf(*forms.result, "ResultPage");
  forms.custDataRegPage = PageOf(*forms.regData, "CustDataRegPage");
  forms.eventPage = PageOf(*forms.eventTest, "EventPage");
}

template <class T>
T* FormAs(const std::unique_ptr<platform::TForm>& form) {
  // This yields nullptr when the form is not created or is not of type T.
  return dynamic_cast<T*>(form.get());
}

// Passed to ComposeDemoPage as the renderer. kNone, or any value not listed, gives an empty
// string.
std::string RenderPage(DemoPage page) {
  PageForms& forms = Forms();
  switch (page) {
    case DemoPage::kMainPage: return forms.mainPage->RenderHtml();
    case DemoPage::kResultPage: return forms.resultPage->RenderHtml();
    case DemoPage::kCustDataRegPage: return forms.custDataRegPage->RenderHtml();
    case DemoPage::kEventPage: return forms.eventPage->RenderHtml();
    case DemoPage::kNone: break;
  }
  return {};
}

}  // namespace

void CreatePageForms() noexcept {
  try {
    // Freeing first lets a second call replace forms created earlier.
    FreePageForms();
    LoadAll(Forms());
  } catch (...) {
    PageForms& forms = Forms();
    forms.failure = std::current_exception();
    try {
      // FreePageForms clears failure, so the failure is copied out and stored back afterwards. The
      // inner catch swallows any throw so noexcept holds.
      std::exception_ptr kept = forms.failure;
      FreePageForms();
      forms.failure = kept;
    } catch (...) {
    }
  }
}

void FreePageForms() {
  PageForms& forms = Forms();
  // The pointers are cleared first because they point into the forms. The forms are then released
  // in reverse load order.
  forms.mainPage = forms.resultPage = forms.custDataRegPage = forms.eventPage = nullptr;
  forms.eventTest.reset();
  forms.regData.reset();
  forms.result.reset();
  forms.design.reset();
  forms.failure = nullptr;
}

std::exception_ptr PageFormsFailure() { return Forms().failure; }

TfWebDesignForm* fWebDesignForm() { return FormAs<TfWebDesignForm>(Forms().design); }
TfWebResultPage* fWebResultPage() { return FormAs<TfWebResultPage>(Forms().result); }
TfWebRegDataForm* fWebRegDataForm() { return FormAs<TfWebRegDataForm>(Forms().regData); }
TfWebEventTest* fWebEventTest() { return FormAs<TfWebEventTest>(Forms().eventTest); }

html::TAdv_Html_Page* MainPage() { return Forms().mainPage; }
html::TAdv_Html_Page* ResultPage() { return Forms().resultPage; }
html::TAdv_Html_Page* CustDataRegPage() { return Forms().custDataRegPage; }
html::TAdv_Html_Page* EventPage() { return Forms().eventPage; }

void OnAppWebEvent(TAdv_WebSession&, TPub_Request& request, TPub_Response& response) {
  PageForms& forms = Forms();
  if (forms.failure) std::rethrow_exception(forms.failure);
  // This is reached after FreePageForms runs without a later successful CreatePageForms.
  if (forms.mainPage == nullptr) throw platform::Exception("The page forms are not created");
  response.Write(ComposeDemoPage(request, RenderPage));
}

}  // namespace web_extension::demo
