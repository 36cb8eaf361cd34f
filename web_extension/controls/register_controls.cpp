/*
 * Fills a class registry with the platform's own component classes and then with the page form
 * classes, the page, its containers and the leaf controls. A form loader given this registry can
 * then create each class that a page definition names.
 */
#include "web_extension/controls/register_controls.h"

namespace html {

void RegisterHtmlControlClasses(platform::ClassRegistry& registry) {
  // The platform's component classes go into the same registry first, ahead of every html class.
  platform::RegisterComponentClasses(registry);
  registry.Register<TfWebDesignForm>();
  registry.Register<TfWebResultPage>();
  registry.Register<TfWebRegDataForm>();
  registry.Register<TfWebEventTest>();
  registry.Register<TAdv_Html_Page>();
  registry.Register<TAdv_Html_Section>();
  registry.Register<TAdv_Html_Form>();
  registry.Register<TAdv_Html_Panel>();
  registry.Register<TAdv_Html_FieldSet>();
  registry.Register<TAdv_Html_Label>();
  registry.Register<TAdv_Html_LinkLabel>();
  registry.Register<TAdv_Html_Button>();
  registry.Register<TAdv_Html_TextBox>();
  registry.Register<TAdv_Html_TextArea>();
  registry.Register<TAdv_Html_Password>();
  registry.Register<TAdv_Html_SubmitButton>();
  registry.Register<TAdv_Html_ResetButton>();
  registry.Register<TAdv_Html_CheckBox>();
  registry.Register<TAdv_Html_ComboBox>();
  registry.Register<TAdv_Html_ListBox>();
  registry.Register<TAdv_Html_HiddenField>();
  registry.Register<TAdv_Html_FileUpLoad>();
  registry.Register<TAdv_Html_Image>();
}

}  // namespace html
