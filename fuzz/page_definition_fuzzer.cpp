// The page-definition loader over any text: a tree of components or one of the loader's
// errors (the partly loaded tree freed), never a crash or a leak.
#include <cstdint>

#include "fuzz_input.h"
#include "platform/base/exceptions.h"
#include "platform/components/form_loader.h"
#include "web_extension/controls/register_controls.h"

namespace {

const platform::ClassRegistry& Registry() {
  static const platform::ClassRegistry* registry = [] {
    auto* r = new platform::ClassRegistry;
    html::RegisterHtmlControlClasses(*r);
    return r;
  }();
  return *registry;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  try {
    platform::LoadForm(fuzz_input::Text(data, size), "Fuzz.pagedef", Registry());
  } catch (const platform::Exception&) {
  }
  return 0;
}
