/*
 * Tests the component model. It covers run-time class identity from PLATFORM_CLASS, and the split
 * between owner and parent: the owner keeps and frees every component created with it, while the
 * parent orders its visible children. It also checks how Color and Font follow the parent until
 * set. Each test puts a TForm with a null owner on the stack and creates children with new,
 * handing them the form as owner, so the form's destruction frees them.
 */
#include <gtest/gtest.h>

#include "platform/components/component.h"
#include "platform/components/forms.h"

namespace platform {
namespace {

// PLATFORM_CLASS gives the class its own class info. That is why ClassName reports TMyFrame and
// ClassType().parent points at TFrame's info, which lets IsExactly tell it from TFrame while Is
// still matches.
class TMyFrame : public TFrame {
  PLATFORM_CLASS(TMyFrame, TFrame)
 public:
  using TFrame::TFrame;
};

TEST(ClassIdentity, ExactDerivedAndParentClass) {
  TForm form(nullptr);
  TFrame* frame = new TFrame(&form);
  TMyFrame* myFrame = new TMyFrame(&form);

  EXPECT_TRUE(frame->IsExactly<TFrame>());
  EXPECT_FALSE(myFrame->IsExactly<TFrame>());
  EXPECT_TRUE(myFrame->Is<TFrame>());
  EXPECT_TRUE(myFrame->Is<TControl>());
  EXPECT_FALSE(form.Is<TFrame>());
  EXPECT_EQ(myFrame->ClassType().parent, &TFrame::kClassInfo);
  EXPECT_EQ(myFrame->ClassName(), "TMyFrame");
  EXPECT_EQ(TForm::kClassInfo.parent->Name(), "TCustomForm");
}

TEST(ComponentTree, ChildrenKeepInsertionOrderAndOwnerFindsByName) {
  TForm form(nullptr);
  auto* a = new TScrollBox(&form);
  a->SetName("A");
  auto* b = new TScrollBox(&form);
  b->SetName("B");
  auto* c = new TScrollBox(&form);
  c->SetName("C");
  // Controls follow the order of the SetParent calls, not of creation: C is parented first and
  // comes out at index 0.
  c->SetParent(&form);
  a->SetParent(&form);
  b->SetParent(a);

  ASSERT_EQ(form.ControlCount(), 2);
  EXPECT_EQ(form.Controls(0), c);
  EXPECT_EQ(form.Controls(1), a);
  EXPECT_EQ(b->Parent(), a);
  // FindComponent searches the components the form owns, so B is found even though its parent is
  // A.
  EXPECT_EQ(form.FindComponent("b"), b);  // letter case ignored, as the platform does
  EXPECT_EQ(FindComponentAs<TScrollBox>(form, "C"), c);
  EXPECT_EQ(FindComponentAs<TFrame>(form, "C"), nullptr);
  EXPECT_EQ(form.FindComponent("missing"), nullptr);

  b->SetParent(&form);  // moving appends to the new parent
  EXPECT_EQ(a->ControlCount(), 0);
  EXPECT_EQ(form.Controls(2), b);
}

TEST(ComponentTree, FreeingAParentOrphansItsChildrenAndTheOwnerFreesAll) {
  TForm form(nullptr);
  auto* outer = new TScrollBox(&form);
  auto* inner = new TScrollBox(&form);
  outer->SetParent(&form);
  inner->SetParent(outer);
  // Deleting outer clears inner's parent and takes outer out of both the form's component list and
  // its control list. That leaves inner as the one owned component.
  delete outer;
  EXPECT_EQ(inner->Parent(), nullptr);
  EXPECT_EQ(form.ComponentCount(), 1);
  EXPECT_EQ(form.ControlCount(), 0);
  // The form frees inner when it goes; the sanitizer build reports a leak otherwise.
}

TEST(ControlColor, FollowsTheParentUntilSet) {
  TForm form(nullptr);
  form.SetColor(13299959);
  auto* box = new TScrollBox(&form);
  box->SetParent(&form);
  auto* inner = new TScrollBox(&form);
  inner->SetParent(box);

  // While ParentColor holds, inner reads its colour through box from the form, so a later change
  // on the form shows at once.
  EXPECT_EQ(inner->Color(), 13299959);
  form.SetColor(clLime);
  EXPECT_EQ(inner->Color(), clLime);
  // Setting a colour clears ParentColor on box. From then on, box's own colour is what inner
  // follows, while the form keeps clLime.
  box->SetColor(clYellow);
  EXPECT_FALSE(box->ParentColor());
  EXPECT_EQ(inner->Color(), clYellow);
  EXPECT_EQ(form.Color(), clLime);
}

TEST(ControlFont, FollowsTheParentUntilSetAndKeepsItsObject) {
  TForm form(nullptr);
  form.Font().SetName("Courier New");
  form.Font().SetHeight(-13);
  auto* box = new TScrollBox(&form);
  box->SetParent(&form);

  // The pointer is kept to show that later changes and SetFont write into this same object rather
  // than replacing it.
  TFont* held = &box->Font();
  EXPECT_EQ(box->Font().Name(), "Courier New");
  EXPECT_EQ(box->Font().Height(), -13);
  EXPECT_TRUE(box->ParentFont());

  box->Font().SetStyle(fsBold);  // a change through the object stops the following
  EXPECT_FALSE(box->ParentFont());
  form.Font().SetName("Arial");
  EXPECT_EQ(box->Font().Name(), "Courier New");
  EXPECT_EQ(box->Font().Style(), static_cast<TFontStyles>(fsBold));
  EXPECT_EQ(&box->Font(), held);

  TFont other;
  other.SetName("Tahoma");
  other.SetHeight(-24);
  other.SetColor(clRed);
  other.SetStyle(fsItalic | fsStrikeOut);
  box->SetFont(other);  // a write copies every attribute into the held object
  EXPECT_EQ(&box->Font(), held);
  EXPECT_EQ(held->Name(), "Tahoma");
  EXPECT_EQ(held->Height(), -24);
  EXPECT_EQ(held->Color(), clRed);
  EXPECT_EQ(held->Style(), static_cast<TFontStyles>(fsItalic | fsStrikeOut));

  // Turning ParentFont back on takes the form's current font, Arial, over the copied attributes.
  box->SetParentFont(true);
  EXPECT_EQ(box->Font().Name(), "Arial");
}

}  // namespace
}  // namespace platform
