/*
 * Tests LoadForm, which reads a textual form definition and builds a TForm tree with the classes
 * of a registry. TProbe and its items record what the loader writes: plain values come through
 * SetProperty, dotted names through SubObject, and item lists through CollectionProperty. The
 * tests check the tree's order and ownership, every kind of value, and the turning of strings into
 * the ANSI code page. They also check the error, with file name and line, raised for each kind of
 * malformed definition.
 */
#include <gtest/gtest.h>

#include "platform/base/exceptions.h"
#include "platform/components/form_loader.h"
#include "platform/components/picture.h"
#include "platform/components/string_list_object.h"
#include "tests/platform/components/jpeg_fixture.h"

namespace platform {
namespace {

// Takes Note and passes any other name to the base class, whose answer decides the names this item
// does not handle.
class TProbeItem : public TCollectionItem {
  PLATFORM_CLASS(TProbeItem, TCollectionItem)
 public:
  using TCollectionItem::TCollectionItem;
  std::string note;
  bool SetProperty(std::string_view name, const PropertyValue& value) override {
    if (!IsProperty(name, "Note")) return TCollectionItem::SetProperty(name, value);
    note = AsString(value);
    return true;
  }
};

class TProbeItems : public TCollection {
  PLATFORM_CLASS(TProbeItems, TCollection)
 protected:
  // Each 'item' block in an Entries list gets its object from here, so the test can cast Item(0)
  // back to TProbeItem to read note.
  std::unique_ptr<TCollectionItem> CreateItem() override {
    return std::make_unique<TProbeItem>(this);
  }
};

// A control with one property of every kind a definition can store.
class TProbe : public TCustomControl {
  PLATFORM_CLASS(TProbe, TCustomControl)
 public:
  using TCustomControl::TCustomControl;
  long long number = 0;
  std::string caption;
  bool flag = false;
  TAlign mode = TAlign::alNone;
  unsigned options = 0;
  std::string blob;
  TStringList items;
  TPicture picture;
  TProbeItems entries;
  std::vector<std::string> order;  // property names in the order they were written

  bool SetProperty(std::string_view name, const PropertyValue& value) override {
    // The name is recorded before dispatch, so names handed on to the base class, such as Left and
    // Hint, are also kept in order.
    order.emplace_back(name);
    if (IsProperty(name, "Number")) number = AsInteger(value);
    else if (IsProperty(name, "Caption")) caption = AsString(value);
    else if (IsProperty(name, "Flag")) flag = AsBoolean(value);
    else if (IsProperty(name, "Options")) options = AsSet(value, {"opA", "opB", "opC"});
    else if (IsProperty(name, "Blob")) blob = AsBinary(value);
    else return TCustomControl::SetProperty(name, value);
    return true;
  }
  // Lets a dotted name such as Items.Strings or Picture.Data reach these objects; other first
  // parts go to the base class.
  TPersistent* SubObject(std::string_view name) override {
    if (IsProperty(name, "Items")) return &items;
    if (IsProperty(name, "Picture")) return &picture;
    return TCustomControl::SubObject(name);
  }
  // A list written as Entries = < item ... end > fills this collection.
  TCollection* CollectionProperty(std::string_view name) override {
    return IsProperty(name, "Entries") ? &entries : TCustomControl::CollectionProperty(name);
  }
};

// Adds TProbe to the platform classes; without it, "object P: TProbe" would fail as an unknown
// class. Each load gets a fresh registry.
ClassRegistry TestRegistry() {
  ClassRegistry registry;
  RegisterComponentClasses(registry);
  registry.Register<TProbe>();
  return registry;
}

// "Probe.pagedef" is the file name that error messages quote as their place.
std::unique_ptr<TForm> Load(const std::string& text) {
  return LoadForm(text, "Probe.pagedef", TestRegistry());
}

TEST(FormLoader, BuildsTheTreeInDefinitionOrderWithTheRootAsOwner) {
  auto form = Load(
      "object Form1: TForm\n"
      "  Caption = 'Design'\n"
      "  ClientWidth = 990\n"
      "  object Box: TScrollBox\n"
      "    Align = alClient\n"
      "    object P2: TProbe\n"
      "    end\n"
      "    object P1: TProbe\n"
      "      object Inner: TProbe\n"
      "      end\n"
      "    end\n"
      "  end\n"
      "end\n");
  EXPECT_EQ(form->Name(), "Form1");
  EXPECT_EQ(form->Caption(), "Design");
  // ClientWidth 990 shows as a Width of 990.
  EXPECT_EQ(form->Width(), 990);
  auto* box = FindComponentAs<TScrollBox>(*form, "Box");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->Align(), TAlign::alClient);
  ASSERT_EQ(box->ControlCount(), 2);
  EXPECT_EQ(box->Controls(0)->Name(), "P2");
  // Children keep the order of the definition, P2 before P1.
  EXPECT_EQ(box->Controls(1)->Name(), "P1");
  auto* inner = FindComponentAs<TProbe>(*form, "Inner");
  ASSERT_NE(inner, nullptr);
  // Inner, two levels down, is still owned by the root form, while its parent is the object that
  // encloses it.
  EXPECT_EQ(inner->Owner(), form.get());
  EXPECT_EQ(inner->Parent()->Name(), "P1");
}

TEST(FormLoader, ReadsEveryKindOfValueInStoredOrder) {
  std::string jpeg = test_fixture::MakeJpeg(6, 4, 3, test_fixture::JpegKind::kBaseline);
  // Real JPEG bytes as hex, split after 60 digits below so that the binary value runs over two
  // lines.
  std::string hex = test_fixture::HexOf(jpeg);
  auto form = Load(
      "object Form1: TForm\n"
      "  # a comment line\n"
      "  object P: TProbe\n"
      "    Number = -42\n"
      "    Left = $10\n"
      "    Caption = 'it''s'#13#10'two'\n"
      "    Hint = 'long ' +\n"
      "      'text'\n"
      "    Flag = True\n"
      "    Align = alTop\n"
      "    Options = [opA, opC]\n"
      "    Color = clLime\n"
      "    Font.Name = 'Courier New'\n"
      "    Font.Height = -13\n"
      "    Font.Color = clWindowText\n"
      "    Font.Style = [fsBold, fsUnderline]\n"
      "    Items.Strings = (\n"
      "      'first'\n"
      "      ''\n"
      "      'second')\n"
      "    Blob = {\n"
      "      0A1B\n"
      "      ff}\n"
      "    Picture.Data = {" + hex.substr(0, 60) + "\n" + hex.substr(60) + "}\n"
      "    Entries = <\n"
      "      item\n"
      "        Note = 'x'\n"
      "      end\n"
      "      item\n"
      "      end>\n"
      "  end\n"
      "end\n");
  auto* p = FindComponentAs<TProbe>(*form, "P");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->number, -42);
  // $10 is hexadecimal, so Left is 16.
  EXPECT_EQ(p->Left(), 16);
  // A doubled quote inside quotes is one quote, #13#10 are character codes, and adjacent parts
  // join without a +.
  EXPECT_EQ(p->caption, "it's\r\ntwo");
  EXPECT_TRUE(p->flag);
  EXPECT_EQ(p->Align(), TAlign::alTop);
  EXPECT_EQ(p->options, 5u);
  EXPECT_EQ(p->Color(), clLime);
  EXPECT_EQ(p->Font().Name(), "Courier New");
  // Height -13 gives Size 10, since -13 × 3/4 = 9.75 rounds to 10. Setting Font.* values also
  // turns ParentFont off.
  EXPECT_EQ(p->Font().Size(), 10);
  EXPECT_EQ(p->Font().Style(), static_cast<TFontStyles>(fsBold | fsUnderline));
  EXPECT_FALSE(p->ParentFont());
  // The empty string '' keeps its place as an empty line.
  EXPECT_EQ(p->items.Lines(), (std::vector<std::string>{"first", "", "second"}));
  // Hex digits may span lines and use either letter case: "0A1B" and then "ff" make three bytes.
  EXPECT_EQ(p->blob, std::string("\x0A\x1B\xFF", 3));
  EXPECT_EQ(p->picture.Width(), 6);
  // The second item has no properties but still counts.
  ASSERT_EQ(p->entries.Count(), 2);
  EXPECT_EQ(static_cast<TProbeItem*>(p->entries.Item(0))->note, "x");
  // Only the first four recorded writes are compared.
  std::vector<std::string> firstWrites(p->order.begin(), p->order.begin() + 4);
  EXPECT_EQ(firstWrites, (std::vector<std::string>{"Number", "Left", "Caption", "Hint"}));
}

TEST(FormLoader, TurnsEveryStringIntoTheAnsiCodePage) {
  auto form = Load(
      "object Form1: TForm\n"
      "  object P: TProbe\n"
      "    Caption = '回首頁'\n"
      "    Font.Name = '細明體'\n"
      "    Items.Strings = ('事件測試頁')\n"
      "    Hint = #22238'x'\n"
      "  end\n"
      "end\n");
  // The expected values are the bytes after conversion to the ANSI code page. The Hint line, a #
  // code above 255 joined to a quoted part, is only required to load without an error.
  auto* p = FindComponentAs<TProbe>(*form, "P");
  EXPECT_EQ(p->caption, "\xA6\x5E\xAD\xBA\xAD\xB6");
  EXPECT_EQ(p->Font().Name(), "\xB2\xD3\xA9\xFA\xC5\xE9");
  EXPECT_EQ(p->items[0], "\xA8\xC6\xA5\xF3\xB4\xFA\xB8\xD5\xAD\xB6");
}

// expectedInMessage is matched as a substring, so some cases leave out the file name.
struct BadDefinition {
  const char* description;
  std::string text;
  std::string expectedInMessage;
};

TEST(FormLoader, MalformedDefinitionsFailWithTheirPlaceAndName) {
  const std::string head = "object Form1: TForm\n  object P: TProbe\n";
  const BadDefinition cases[] = {
      {"unknown property", head + "    Colour = 5\n  end\nend\n",
       "Probe.pagedef, line 3: Property Colour of P does not exist"},
      {"unknown sub-object", head + "    Fnt.Name = 'a'\n  end\nend\n",
       "Probe.pagedef, line 3: Property Fnt.Name of P does not exist"},
      {"unknown sub-property", head + "    Font.Weight = 5\n  end\nend\n",
       "line 3: Property Font.Weight of P does not exist"},
      {"wrong kind of value", head + "    Left = 'ten'\n  end\nend\n",
       "line 3: Invalid property value for property Left of P"},
      {"unknown enumeration value", head + "    Align = alMiddle\n  end\nend\n",
       "line 3: Invalid property value for property Align of P"},
      {"missing equals sign", head + "    Left 5\n  end\nend\n", "line 3: Expected '='"},
      {"unterminated string", head + "    Caption = 'abc\n  end\nend\n",
       "line 3: Unterminated string"},
      {"odd binary digits", head + "    Blob = {ABC}\n  end\nend\n", "line 3: Invalid binary"},
      {"missing end", head + "  end\n", "line 4: Expected a property, 'object' or 'end'"},
      {"text after the root", head + "  end\nend\nend\n", "line 5: Expected the end"},
      {"duplicate name", head + "  end\n  object P: TProbe\n  end\nend\n",
       "line 4: A component named P already exists"},
      {"root not a form", "object P: TProbe\nend\n", "line 1: The root object P"},
      {"number too large", head + "    Left = 99999999999\n  end\nend\n", "line 3:"},
      {"stray character", head + "    Left = 5;\n  end\nend\n", "line 3: Invalid character"},
  };
  // Each case must throw EReadError. No throw records a failure and goes on with the next case,
  // while another exception type leaves the loop and fails the test.
  for (const BadDefinition& c : cases) {
    try {
      Load(c.text);
      ADD_FAILURE() << c.description << ": no error";
    } catch (const EReadError& e) {
      EXPECT_NE(e.Message().find(c.expectedInMessage), std::string::npos)
          << c.description << ": " << e.Message();
    }
  }
}

TEST(FormLoader, UnknownClassFailsNamingTheClass) {
  try {
    Load("object Form1: TForm\n\n  object X: TNoSuchThing\n  end\nend\n");
    FAIL() << "no error";
  } catch (const EClassNotFound& e) {
    EXPECT_EQ(e.Message(), "Probe.pagedef, line 3: Class TNoSuchThing not found");
  }
}

// Cut-off JPEG data raises the picture's own EInvalidGraphic, with the place and property put
// before its message. The number after '#' is not checked.
TEST(FormLoader, DamagedPictureFailsWithThePictureErrorAndItsPlace) {
  try {
    Load("object Form1: TForm\n  object P: TProbe\n    Picture.Data = {FFD8FFE000}\n  end\nend\n");
    FAIL() << "no error";
  } catch (const EInvalidGraphic& e) {
    EXPECT_NE(e.Message().find("Probe.pagedef, line 3: property Picture.Data of P: JPEG error #"),
              std::string::npos)
        << e.Message();
  }
}

}  // namespace
}  // namespace platform
