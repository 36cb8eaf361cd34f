// The demonstration application: its four page forms, created from their page definitions
// when the library loads, and the application callback that picks and renders a page.
#pragma once

#include <exception>

#include "web_extension/app/web_session.h"
#include "web_extension/controls/html_page.h"
#include "web_extension/controls/page_forms.h"

namespace web_extension::demo {

using html::TfWebDesignForm;
using html::TfWebEventTest;
using html::TfWebRegDataForm;
using html::TfWebResultPage;

// Creates the four forms in their order, replacing any created before. Never raises: a
// failure is kept, and every later call of OnAppWebEvent raises it again.
void CreatePageForms() noexcept;
// Frees the forms and forgets a kept failure.
void FreePageForms();
// The failure of the last CreatePageForms, or none.
std::exception_ptr PageFormsFailure();

TfWebDesignForm* fWebDesignForm();
TfWebResultPage* fWebResultPage();
TfWebRegDataForm* fWebRegDataForm();
TfWebEventTest* fWebEventTest();

// The pages of the forms; nullptr while the forms are not created.
html::TAdv_Html_Page* MainPage();
html::TAdv_Html_Page* ResultPage();
html::TAdv_Html_Page* CustDataRegPage();
html::TAdv_Html_Page* EventPage();

// The application callback: writes the chosen page's text into the response with one call.
void OnAppWebEvent(TAdv_WebSession& session, TPub_Request& request, TPub_Response& response);

}  // namespace web_extension::demo
