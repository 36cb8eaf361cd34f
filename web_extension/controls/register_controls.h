// Registers every class that the page definitions use: the platform's TForm, TFrame and
// TScrollBox, the four page form classes, the page, the four containers and the fourteen
// leaf controls.
//
// Usage (once, from the library's start-up routine, after every static initialiser):
//   platform::ClassRegistry registry;
//   html::RegisterHtmlControlClasses(registry);
//   auto form = platform::LoadForm(definitionText, "UfWebDesignForm.pagedef", registry);
//   auto* page = platform::FindComponentAs<html::TAdv_Html_Page>(*form, "MainPage");
//   std::string document = page->RenderHtml();
#pragma once

#include "platform/components/class_registry.h"
#include "platform/components/form_loader.h"
#include "web_extension/controls/choice_controls.h"
#include "web_extension/controls/containers.h"
#include "web_extension/controls/html_page.h"
#include "web_extension/controls/page_event.h"
#include "web_extension/controls/page_forms.h"
#include "web_extension/controls/text_controls.h"

namespace html {

void RegisterHtmlControlClasses(platform::ClassRegistry& registry);

}  // namespace html
