// Loads a page definition into a new tree of components.
//
// Usage:
//   platform::ClassRegistry registry;
//   html::RegisterHtmlControlClasses(registry);        // or RegisterComponentClasses
//   std::unique_ptr<platform::TForm> form =
//       platform::LoadForm(definitionText, "MainPage.pagedef", registry);
//   auto* page = platform::FindComponentAs<html::TAdv_Html_Page>(*form, "MainPage");
//
// The format (UTF-8 text, one object per control, nested as the tree):
//
//   object fWebDesignForm: TfWebDesignForm       # the root: a form class
//     Caption = 'Design'
//     object MainPage: TAdv_Html_Page            # children in their render order
//       BGColor = 13299959
//       Font.Style = [fsBold, fsUnderline]       # dotted names reach sub-objects
//       Items.Strings = (
//         'first'
//         'second')
//       BackGround.Data = { FFD8FFE0... }        # picture: the JPEG file's bytes in hex
//       ToClientFiles = <
//         item
//           Descrip = 'x'
//         end>
//     end
//   end
//
// - "object Name: ClassName" opens an object and "end" closes it. The root form is owned by
//   the caller; it owns every other object; each object's parent is the enclosing one.
// - "Name = value" lines are applied in stored order through the property's writer as the
//   form loads; class, property and component names are matched without regard to ASCII
//   letter case, as the platform does.
// - Values: integers ("-" allowed, "$" for hexadecimal); strings in single quotes with ''
//   for a quote, joined with "#n" character codes (Unicode code points) when no blank
//   stands between them, and with "+" across lines; identifiers (alTop, clLime, True);
//   sets [a, b]; string lists ( 'a' 'b' ); binary data { 0A1B } on one or several lines;
//   collections < item ... end ... >.
// - Every string is turned from UTF-8 into the ANSI code page as the form loads.
// - A line whose first non-blank character is "#" is a comment.
// - Malformed text, an unknown class or an unknown property fails with EReadError
//   (EClassNotFound for a class, EInvalidGraphic for a picture) whose message names the
//   definition, the line, and the property or class. The partly loaded tree is freed.
#pragma once

#include <memory>
#include <string_view>

#include "platform/components/class_registry.h"
#include "platform/components/forms.h"

namespace platform {

// The root object must be of a form class (TForm or one derived from it).
std::unique_ptr<TForm> LoadForm(std::string_view definitionText, std::string_view definitionName,
                                const ClassRegistry& registry);

}  // namespace platform
