/*
 * Base property hooks, collection item lookup and the collection's item storage. The base hooks
 * answer false or nullptr, which ends the chain of overrides that derived classes fall back
 * through. A collection owns its items through unique pointers that CreateItem makes, and an item
 * finds its position by scanning its collection.
 */
#include "platform/components/persistent.h"

#include <algorithm>

#include "platform/base/exceptions.h"

namespace platform {

bool TPersistent::SetProperty(std::string_view, const PropertyValue&) { return false; }
TPersistent* TPersistent::SubObject(std::string_view) { return nullptr; }
TCollection* TPersistent::CollectionProperty(std::string_view) { return nullptr; }

// Linear scan that answers -1 when the item is not in its collection.
int TCollectionItem::Index() const {
  for (int i = 0; i < collection_->Count(); ++i)
    if (collection_->Item(i) == this) return i;
  return -1;
}

std::string TCollectionItem::GetDisplayName() const { return std::string(ClassName()); }
void TCollectionItem::SetDisplayName(const std::string&) {}

void TCollectionItem::Assign(const TCollectionItem& source) {
  // Class identity is compared exactly, so an item of a derived class is refused as well.
  if (&source.ClassType() != &ClassType())
    throw Exception("Cannot assign a " + std::string(source.ClassName()) + " to a " +
                    std::string(ClassName()));
}

TCollection::~TCollection() = default;

TCollectionItem* TCollection::Item(int index) const {
  if (index < 0 || index >= Count()) ThrowListIndex(index);
  return items_[static_cast<std::size_t>(index)].get();
}

TCollectionItem* TCollection::Add() {
  items_.push_back(CreateItem());
  return items_.back().get();
}

void TCollection::Clear() { items_.clear(); }

}  // namespace platform
