/*
 * Parses a page definition by recursive descent and builds the component tree while reading.
 * FormLoader keeps one lookahead token in token_. Each Parse method starts on its construct's
 * first token and leaves token_ on the first token after it; Advance is the only place that reads
 * from the lexer. The root form is created without an owner and held by a guard. Every later
 * object is created with the root as owner, so freeing the root on any failure frees all of them.
 * Every error passes through FailAt, which prefixes the definition's name and a line.
 */
#include "platform/components/form_loader.h"

#include <string>

#include "platform/base/code_page.h"
#include "platform/base/exceptions.h"
#include "platform/base/text.h"
#include "platform/components/definition_lexer.h"

namespace platform {
namespace {

using Kind = DefinitionToken::Kind;

class FormLoader {
 public:
  FormLoader(std::string_view text, std::string_view name, const ClassRegistry& registry)
      : lexer_(text), definitionName_(name), registry_(registry) {}

  std::unique_ptr<TForm> Load();

 private:
  // Reading tokens.
  void Advance();
  bool AtSymbol(char symbol) const;
  bool AtKeyword(std::string_view word) const;
  void ExpectSymbol(char symbol);
  std::string ExpectIdent(const char* what);
  [[noreturn]] void Fail(const std::string& message) const;
  [[noreturn]] void FailAt(int line, const std::string& message) const;
  std::string Describe(const DefinitionToken& token) const;

  // The grammar.
  TComponent* ParseObject(TComponent* root, TControl* parent);
  void ParseObjectBody(TComponent* component, TComponent* root);
  TComponent* CreateObject(const std::string& name, const std::string& className,
                           TComponent* root, TControl* parent, int line);
  void ParseProperty(TPersistent* target, const std::string& objectName);
  PropertyValue ParseValue();
  std::string ParseStringExpression();
  PropertyValue ParseSet();
  PropertyValue ParseList();
  void ParseCollection(TCollection* collection, const std::string& owner);

  // Applying what was read.
  TPersistent* ResolveTarget(TPersistent* target, std::string_view qualifiedName,
                             std::string& lastPart, const std::string& objectName, int line);
  void ApplyProperty(TPersistent* target, std::string_view name, const PropertyValue& value,
                     const std::string& where, int line);

  DefinitionLexer lexer_;
  DefinitionToken token_;
  std::string definitionName_;
  const ClassRegistry& registry_;
};

void FormLoader::Advance() {
  try {
    token_ = lexer_.Next();
  } catch (const EReadError& e) {
    // Lexer errors carry only the reason; this adds the name and the lexer's current line.
    FailAt(lexer_.Line(), e.Message());
  }
}

bool FormLoader::AtSymbol(char symbol) const {
  // A symbol token always holds exactly one character.
  return token_.kind == Kind::kSymbol && token_.text[0] == symbol;
}

bool FormLoader::AtKeyword(std::string_view word) const {
  return token_.kind == Kind::kIdent && text::SameText(token_.text, word);
}

void FormLoader::ExpectSymbol(char symbol) {
  if (!AtSymbol(symbol))
    Fail(std::string("Expected '") + symbol + "' but found " + Describe(token_));
  Advance();
}

std::string FormLoader::ExpectIdent(const char* what) {
  if (token_.kind != Kind::kIdent) Fail(std::string("Expected ") + what + " but found " +
                                        Describe(token_));
  std::string ident = token_.text;
  Advance();
  return ident;
}

std::string FormLoader::Describe(const DefinitionToken& token) const {
  switch (token.kind) {
    case Kind::kEnd: return "the end of the text";
    case Kind::kIdent: return "'" + token.text + "'";
    case Kind::kInteger: return "a number";
    case Kind::kString: return "a string";
    case Kind::kBinary: return "binary data";
    case Kind::kSymbol: return "'" + token.text + "'";
  }
  return "a token";
}

// Uses the line of the token the parser stands on.
void FormLoader::Fail(const std::string& message) const { FailAt(token_.line, message); }

void FormLoader::FailAt(int line, const std::string& message) const {
  throw EReadError(definitionName_ + ", line " + std::to_string(line) + ": " + message);
}

std::unique_ptr<TForm> FormLoader::Load() {
  Advance();
  // The unique_ptr frees the whole tree if trailing text fails the load.
  std::unique_ptr<TComponent> root(ParseObject(nullptr, nullptr));
  if (token_.kind != Kind::kEnd) Fail("Expected the end of the text but found " + Describe(token_));
  // The cast is valid because CreateObject refused a root whose class does not derive from TForm.
  return std::unique_ptr<TForm>(static_cast<TForm*>(root.release()));
}

TComponent* FormLoader::ParseObject(TComponent* root, TControl* parent) {
  if (!AtKeyword("object")) Fail("Expected 'object' but found " + Describe(token_));
  // The line of "object" is kept for class and name errors that CreateObject reports.
  int line = token_.line;
  Advance();
  std::string name = ExpectIdent("a component name");
  ExpectSymbol(':');
  std::string className = ExpectIdent("a class name");
  TComponent* component = CreateObject(name, className, root, parent, line);
  if (root == nullptr) {
    // The root is not owned by anything yet: free it if the rest fails.
    std::unique_ptr<TComponent> guard(component);
    ParseObjectBody(component, component);
    return guard.release();
  }
  // A nested object is already owned by the root, so the root's guard frees it if the body fails.
  ParseObjectBody(component, root);
  return component;
}

void FormLoader::ParseObjectBody(TComponent* component, TComponent* root) {
  for (;;) {
    // "end" and "object" are tested before properties, so neither can be used as a property name.
    if (AtKeyword("end")) {
      Advance();
      return;
    }
    if (AtKeyword("object")) {
      auto* control = dynamic_cast<TControl*>(component);
      // A nested object becomes a child of this one, so only a TControl can hold it.
      if (control == nullptr) Fail(component->Name() + " (" +
                                   std::string(component->ClassName()) + ") cannot hold objects");
      ParseObject(root, control);
    } else if (token_.kind == Kind::kIdent) {
      ParseProperty(component, component->Name());
    } else {
      Fail("Expected a property, 'object' or 'end' but found " + Describe(token_));
    }
  }
}

TComponent* FormLoader::CreateObject(const std::string& name, const std::string& className,
                                     TComponent* root, TControl* parent, int line) {
  const ClassRegistry::Entry* entry = registry_.Find(className);
  if (entry == nullptr)
    throw EClassNotFound(definitionName_ + ", line " + std::to_string(line) + ": Class " +
                         className + " not found");
  // Only the root is checked against TForm; nested objects may be any registered class.
  if (root == nullptr && !entry->info->InheritsFrom(TForm::kClassInfo))
    FailAt(line, "The root object " + name + " is of class " + className + ", not a form");
  // Names must be unique among the root and everything it owns, ignoring ASCII letter case.
  if (root != nullptr && (text::SameText(root->Name(), name) || root->FindComponent(name)))
    FailAt(line, "A component named " + name + " already exists");
  TComponent* component = entry->create(root);
  component->SetName(name);
  // SetParent appends the control to the end of the parent's list, so children keep the order of
  // the text. The root gets nullptr, meaning no parent.
  if (auto* control = dynamic_cast<TControl*>(component)) control->SetParent(parent);
  return component;
}

void FormLoader::ParseProperty(TPersistent* target, const std::string& objectName) {
  int line = token_.line;
  std::string qualifiedName = token_.text;
  Advance();
  ExpectSymbol('=');
  std::string lastPart;
  TPersistent* object = ResolveTarget(target, qualifiedName, lastPart, objectName, line);
  std::string where = "property " + qualifiedName + " of " + objectName;
  // "<" is checked before ParseValue, which has no case for it.
  if (AtSymbol('<')) {
    TCollection* collection = object->CollectionProperty(lastPart);
    if (collection == nullptr) FailAt(line, "Property " + qualifiedName + " of " + objectName +
                                                " is not a collection");
    ParseCollection(collection, where);
    return;
  }
  PropertyValue value = ParseValue();
  ApplyProperty(object, lastPart, value, where, line);
}

// Walks every dotted part but the last through SubObject and returns the object that holds the
// last part. "Font.Style" gives SubObject("Font") and lastPart "Style".
TPersistent* FormLoader::ResolveTarget(TPersistent* target, std::string_view qualifiedName,
                                       std::string& lastPart, const std::string& objectName,
                                       int line) {
  std::string_view rest = qualifiedName;
  for (std::size_t dot; (dot = rest.find('.')) != std::string_view::npos;
       rest = rest.substr(dot + 1)) {
    target = target->SubObject(rest.substr(0, dot));
    if (target == nullptr) break;
  }
  // A name ending in "." leaves rest empty. That name still lexes as one identifier, because "."
  // is an identifier character.
  if (target == nullptr || rest.empty())
    FailAt(line, "Property " + std::string(qualifiedName) + " of " + objectName +
                     " does not exist");
  lastPart = std::string(rest);
  return target;
}

void FormLoader::ApplyProperty(TPersistent* target, std::string_view name,
                               const PropertyValue& value, const std::string& where, int line) {
  bool known;
  try {
    known = target->SetProperty(name, value);
  } catch (const EInvalidGraphic& e) {
    throw EInvalidGraphic(definitionName_ + ", line " + std::to_string(line) + ": " + where +
                          ": " + e.Message());
  } catch (const Exception& e) {
    FailAt(line, e.Message() + " for " + where);
  }
  if (!known) {
    std::string w = where;
    // "property X of Y" becomes "Property X of Y".
    w[0] = 'P';
    FailAt(line, w + " does not exist");
  }
}

PropertyValue FormLoader::ParseValue() {
  if (AtSymbol('-')) {
    Advance();
    // The number must follow "-" directly. Its magnitude is at most 0xFFFFFFFF, so negating it
    // cannot overflow.
    if (token_.kind != Kind::kInteger) Fail("Expected a number after '-'");
    long long v = -token_.integer;
    Advance();
    return PropertyValue::Integer(v);
  }
  switch (token_.kind) {
    case Kind::kInteger: {
      long long v = token_.integer;
      Advance();
      return PropertyValue::Integer(v);
    }
    // The whole "+" expression is joined first and then converted from UTF-8 to ANSI once.
    case Kind::kString: return PropertyValue::String(AnsiFromUtf8(ParseStringExpression()));
    case Kind::kIdent: {
      std::string ident = token_.text;
      Advance();
      return PropertyValue::Identifier(std::move(ident));
    }
    case Kind::kBinary: {
      std::string bytes = std::move(token_.text);
      Advance();
      return PropertyValue::Binary(std::move(bytes));
    }
    default: break;
  }
  if (AtSymbol('[')) return ParseSet();
  if (AtSymbol('(')) return ParseList();
  // Fail never returns, so no value is needed after it.
  Fail("Expected a property value but found " + Describe(token_));
}

// Requires token_ to be a string. 'ab' + 'cd' gives "abcd".
std::string FormLoader::ParseStringExpression() {
  std::string joined = token_.text;
  Advance();
  while (AtSymbol('+')) {
    Advance();
    if (token_.kind != Kind::kString) Fail("Expected a string after '+'");
    joined += token_.text;
    Advance();
  }
  return joined;
}

PropertyValue FormLoader::ParseSet() {
  Advance();  // "["
  std::vector<std::string> names;
  // An empty set [] is allowed. A trailing comma fails in ExpectIdent.
  if (!AtSymbol(']')) {
    names.push_back(ExpectIdent("a set element"));
    while (AtSymbol(',')) {
      Advance();
      names.push_back(ExpectIdent("a set element"));
    }
  }
  ExpectSymbol(']');
  return PropertyValue::Set(std::move(names));
}

PropertyValue FormLoader::ParseList() {
  Advance();  // "("
  std::vector<std::string> lines;
  // At the end of the text the token is kEnd, which fails the string check instead of looping.
  while (!AtSymbol(')')) {
    if (token_.kind != Kind::kString) Fail("Expected a string or ')' but found " + Describe(token_));
    lines.push_back(AnsiFromUtf8(ParseStringExpression()));
  }
  Advance();
  return PropertyValue::List(std::move(lines));
}

void FormLoader::ParseCollection(TCollection* collection, const std::string& where) {
  Advance();  // "<"
  // Cleared first, so stored items replace whatever the collection held rather than adding to it.
  collection->Clear();
  while (!AtSymbol('>')) {
    if (!AtKeyword("item")) Fail("Expected 'item' or '>' but found " + Describe(token_));
    Advance();
    TCollectionItem* item = collection->Add();
    // Items are counted from 0: the first one is named "item 0 of property ToClientFiles of
    // MainPage".
    std::string itemName = "item " + std::to_string(collection->Count() - 1) + " of " + where;
    while (!AtKeyword("end")) {
      if (token_.kind != Kind::kIdent) Fail("Expected a property or 'end' but found " +
                                            Describe(token_));
      // Item properties take the same path as object properties, so dotted names and nested
      // collections work inside items too.
      ParseProperty(item, itemName);
    }
    Advance();
  }
  Advance();
}

}  // namespace

std::unique_ptr<TForm> LoadForm(std::string_view definitionText, std::string_view definitionName,
                                const ClassRegistry& registry) {
  // Each call uses its own loader and lexer, which reads definitionText in place, so the text must
  // stay alive until the call returns.
  return FormLoader(definitionText, definitionName, registry).Load();
}

}  // namespace platform
