// The root of the streamable classes: an object whose published properties a page
// definition writes by name, with sub-objects reached by dotted names ("Font.Name") and
// collections of items ("ToClientFiles").
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/components/class_info.h"
#include "platform/components/property_value.h"

namespace platform {

class TCollection;

class TPersistent {
 public:
  static constexpr ClassInfo kClassInfo{"TPersistent", nullptr};
  virtual const ClassInfo& ClassType() const { return kClassInfo; }

  TPersistent() = default;
  TPersistent(const TPersistent&) = delete;
  TPersistent& operator=(const TPersistent&) = delete;
  virtual ~TPersistent() = default;

  std::string_view ClassName() const { return ClassType().Name(); }
  // True when the object's class is exactly T.
  template <class T>
  bool IsExactly() const { return &ClassType() == &T::kClassInfo; }
  // True when the object's class is T or derives from it.
  template <class T>
  bool Is() const { return ClassType().InheritsFrom(T::kClassInfo); }

  // Writes one published property through its writer; false when the class has none of
  // that name. A value of the wrong kind raises EReadError.
  virtual bool SetProperty(std::string_view name, const PropertyValue& value);
  // The sub-object that a dotted name's first part reaches; nullptr when none.
  virtual TPersistent* SubObject(std::string_view name);
  // The collection a collection-valued property holds; nullptr when none.
  virtual TCollection* CollectionProperty(std::string_view name);
};

class TCollection;

class TCollectionItem : public TPersistent {
  PLATFORM_CLASS(TCollectionItem, TPersistent)
 public:
  explicit TCollectionItem(TCollection* collection) : collection_(collection) {}
  TCollection* Collection() const { return collection_; }
  int Index() const;
  virtual std::string GetDisplayName() const;
  virtual void SetDisplayName(const std::string& value);
  // Copies the source's properties; the base only accepts an item of the same class.
  virtual void Assign(const TCollectionItem& source);

 private:
  TCollection* collection_;
};

// A list of items of one class, which it creates and owns.
class TCollection : public TPersistent {
  PLATFORM_CLASS(TCollection, TPersistent)
 public:
  TCollection() = default;
  ~TCollection() override;
  int Count() const { return static_cast<int>(items_.size()); }
  // Fails with EListError.
  TCollectionItem* Item(int index) const;
  // Creates a new item of the collection's class at the end.
  TCollectionItem* Add();
  void Clear();

 protected:
  virtual std::unique_ptr<TCollectionItem> CreateItem() = 0;

 private:
  std::vector<std::unique_ptr<TCollectionItem>> items_;
};

// A collection that belongs to a component (the platform's TOwnedCollection).
class TOwnedCollection : public TCollection {
  PLATFORM_CLASS(TOwnedCollection, TCollection)
 public:
  explicit TOwnedCollection(TPersistent* owner) : owner_(owner) {}
  TPersistent* Owner() const { return owner_; }

 private:
  TPersistent* owner_;
};

}  // namespace platform
