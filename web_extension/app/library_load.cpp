// The start-up of the extension library: the page forms are created each time the library
// is loaded, after every static initialiser of what it links (this archive is linked last).
// A failure never leaves the routine: it is kept, and each request answers with it.
#include "web_extension/app/demo_application.h"

namespace {

__attribute__((constructor)) void CreatePageFormsAtLoad() {
  web_extension::demo::CreatePageForms();
}

}  // namespace
