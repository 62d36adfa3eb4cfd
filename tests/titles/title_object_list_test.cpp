// The chain of title objects: which stored objects load, how their kinds
// are written to either store, groups shown by their condition, and how far
// a cache release reaches.
#include "titles/title_object.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/store/store_file.h"
#include "support/title_fixture.h"
#include "titles/title_group.h"
#include "titles/title_text_single.h"

namespace {

using titletest::Picture;
using titletest::XmlNode;

// A centred line of text, "CharHeight" keyed.
std::string TextObject(const char* name, const char* type = "TextSingle", double charHeight = 0.2,
                       const char* extra = "") {
  // The type goes in as given, so a caller may pass a name in any letter case or a number as text.
  // Position and a keyed size are both present because an object without either is skipped on
  // load.
  return std::string("<") + name + " Type=\"" + type + "\" " + extra +
         R"(><Position Type="Static" Value="0.5 0.5"/><Offset Type="Static" Value="0.5 0.5"/>)" +
         titletest::Keyed("CharHeight", charHeight) + "</" + name + ">";
}

// Walks one level of the chain and does not enter groups. The vertical type is tested before the
// single one, so an object that is both counts as vertical. A type that matches none of the casts
// gives -1, so two lists can compare equal without telling such types apart.
std::vector<int> Kinds(const ClTitleObjectList& list) {
  std::vector<int> kinds;
  for (ClTitleObject* object = list.GetHead(); object; object = object->GetNext()) {
    if (dynamic_cast<ClTitleGroup*>(object))
      kinds.push_back(TITLE_OBJECT_GROUP);
    else if (dynamic_cast<ClTitleTextVertical*>(object))
      kinds.push_back(TITLE_OBJECT_TEXT_VERTICAL);
    else if (dynamic_cast<ClTitleTextSingle*>(object))
      kinds.push_back(TITLE_OBJECT_TEXT_SINGLE);
    else
      kinds.push_back(-1);
  }
  return kinds;
}

// Takes only the suite setup from its base, so the title classes are registered before any object
// is loaded by its kind.
class TitleObjectListTest : public titletest::TitleTest {};

TEST_F(TitleObjectListTest, LoadsNumberedObjectsUpToTheFirstGapAndSkipsWhatCannotLoad) {
  // There is no Object1, so loading stops after Object0 and never reaches the valid Object2. The
  // lower-case type shows that kind names ignore case.
  XmlNode node("<Title Text=\"A\">" + TextObject("Object0", "textsingle") + TextObject("Object2") + "</Title>");
  ClTitleCaption caption;
  ASSERT_TRUE(caption.Load(node.get(), 0));
  EXPECT_EQ(Kinds(caption.GetObjects()), std::vector<int>{TITLE_OBJECT_TEXT_SINGLE});

  // Unknown kinds, a kind out of range, an object without "Position" and
  // one without any keyed size are skipped; loading goes on after them.
  XmlNode mixed("<Title Text=\"A\"><Object0 Type=\"9\"/><Object1 Type=\"Sparkle\"/><Object2/>" + TextObject("Object3") +
                R"(<Object4 Type="TextVertical"><CharHeight Type="Linear"><Key0 Time="0" Value="1"/></CharHeight>)"
                R"(</Object4><Object5 Type="TextSingle"><Position Type="Static" Value="0 0"/></Object5>)" +
                TextObject("Object6", "4") + "</Title>");
  // Of the seven objects only Object3 and Object6 remain, the latter because "4" is the number of
  // the vertical kind. The caption is reused, and two entries instead of three show that a load
  // replaces the earlier list.
  ASSERT_TRUE(caption.Load(mixed.get(), 0));
  EXPECT_EQ(Kinds(caption.GetObjects()), (std::vector<int>{TITLE_OBJECT_TEXT_SINGLE, TITLE_OBJECT_TEXT_VERTICAL}));
}

TEST_F(TitleObjectListTest, KindIsANameInXmlAndANumberInTheContainer) {
  // A group numbers its children from Object0 again, independently of the numbers around it.
  XmlNode node("<Title Text=\"A\">" + TextObject("Object0") + "<Object1 Type=\"Group\">" +
               TextObject("Object0", "TextVertical") + "</Object1>" + TextObject("Object2", "TextRotate") + "</Title>");
  ClTitleCaption caption;
  ASSERT_TRUE(caption.Load(node.get(), 0));

  XmlNode xml;
  ASSERT_TRUE(caption.Save(xml.get(), TRUE, 0));
  EXPECT_EQ(xml.String("Object0", "Type"), "TextSingle");
  EXPECT_EQ(xml.String("Object1", "Type"), "Group");
  // The backslash steps into a child key: this is the text inside the group, not the caption's own
  // Object0.
  EXPECT_EQ(xml.String("Object1\\Object0", "Type"), "TextVertical");
  EXPECT_EQ(xml.String("Object2", "Type"), "TextRotate");

  const std::string path = std::string(VR_BIN_DIR) + "/../test-tmp/title_objects_" + std::to_string(getpid()) + ".taf";
  {
    // The block limits the store's life, so the file is closed before it is removed from disk.
    CTAFStoreFile file;
    ASSERT_TRUE(file.Create(path.c_str(), kStoreTagTAF, 1, nullptr));
    ASSERT_TRUE(caption.Save(file.GetRoot(), TRUE, 0));
    // The numbers stand for the same kinds that the XML spelled out: 1 TextSingle, 3 Group, 4
    // TextVertical, 5 TextRotate.
    const std::pair<const char*, DWORD> types[] = {
        {"Object0", 1}, {"Object1", 3}, {"Object1\\Object0", 4}, {"Object2", 5}};
    for (const auto& [key, type] : types) {
      CTAFNodeRef child(file.GetRoot()->OpenKey(key));
      ASSERT_TRUE(child) << key;
      EXPECT_EQ(child->GetValueType("Type"), DWORD(kStoreDword)) << key;
      // The fallback 99 is none of the expected kinds, so a value that cannot be read fails
      // instead of passing by chance.
      EXPECT_EQ(child->GetDword("Type", 99), type) << key;
    }
    // Loaded and compared while the container is still open, since its nodes are read through the
    // file.
    ClTitleCaption fromContainer;
    ASSERT_TRUE(fromContainer.Load(file.GetRoot(), 0));
    EXPECT_EQ(Kinds(fromContainer.GetObjects()), Kinds(caption.GetObjects()));
    file.Close();
  }
  std::filesystem::remove(path);
  ClTitleCaption fromXml;
  ASSERT_TRUE(fromXml.Load(xml.get(), 0));
  EXPECT_EQ(Kinds(fromXml.GetObjects()), Kinds(caption.GetObjects()));
}

// The group's condition decides on text changes whether its objects draw.
TEST_F(TitleObjectListTest, GroupDrawsItsObjectsWhileItsConditionHolds) {
  XmlNode node(R"(<Title Text="One" Font="DejaVu Sans" Color="16777215"><Object0 Type="Group" Condition="Lines>1">)" +
               TextObject("Object0") + "</Object0></Title>");
  ClTitleCaption caption;
  ASSERT_TRUE(caption.Load(node.get(), 0));
  auto* group = dynamic_cast<ClTitleGroup*>(caption.GetObjects().GetHead());
  ASSERT_NE(group, nullptr);
  // The condition was given as "Lines>1": it is kept in lower case and saved in that form too.
  EXPECT_STREQ(group->GetConditionText(), "lines>1");
  XmlNode saved;
  ASSERT_TRUE(caption.Save(saved.get(), TRUE, 0));
  EXPECT_EQ(saved.String("Object0", "Condition"), "lines>1");

  // Hidden, shown, then hidden again on one loaded caption: the condition has to be worked out
  // anew after each text change, in both directions. "One\r\nTwo" has two lines, and 2 > 1 holds.
  const std::pair<const char*, bool> texts[] = {{"One", false}, {"One\r\nTwo", true}, {"Single", false}};
  for (const auto& [text, shown] : texts) {
    caption.SetText(text);
    // A new black picture for each text, so ink from the text before cannot count.
    Picture picture(320, 180);
    ClFrame frame = picture.Frame();
    caption.Render(&frame, 0.0);
    EXPECT_EQ(!picture.Ink().Empty(), shown) << text;
  }

  // Without a condition the group always draws; an empty text draws nothing.
  XmlNode plain(R"(<Title Text="Two&#13;&#10;lines" Font="DejaVu Sans" Color="16777215"><Object0 Type="Group">)" +
                TextObject("Object0") + "</Object0></Title>");
  ASSERT_TRUE(caption.Load(plain.get(), 0));
  // "One" has a single line and would have stayed hidden under the earlier condition, so its ink
  // shows that the new load dropped it.
  for (const char* text : {"One", ""}) {
    caption.SetText(text);
    Picture picture(320, 180);
    ClFrame frame = picture.Frame();
    caption.Render(&frame, 0.0);
    EXPECT_EQ(picture.Ink().Empty(), *text == 0) << text;
  }
}

// A cache release drops the glyph masks of every object, nested ones too.
TEST_F(TitleObjectListTest, ReleaseCacheReachesEveryObject) {
  XmlNode node(R"(<Title Text="Cached" Font="DejaVu Sans" Color="16777215">)" + TextObject("Object0") +
               TextObject("Object1") + "<Object2 Type=\"Group\">" + TextObject("Object0") + TextObject("Object1") +
               "</Object2></Title>");
  ClTitleCaption caption;
  ASSERT_TRUE(caption.Load(node.get(), 0));
  // These pointers are borrowed from the caption's lists and stay usable here because the caption
  // is not loaded again. Two objects at the top and two in the group make four; the inner loop
  // goes one level down, which is as deep as this caption nests.
  std::vector<ClTitleText*> texts;
  for (ClTitleObject* object = caption.GetObjects().GetHead(); object; object = object->GetNext()) {
    if (auto* group = dynamic_cast<ClTitleGroup*>(object)) {
      for (ClTitleObject* child = group->GetChildren().GetHead(); child; child = child->GetNext())
        texts.push_back(dynamic_cast<ClTitleText*>(child));
    } else {
      texts.push_back(dynamic_cast<ClTitleText*>(object));
    }
  }
  ASSERT_EQ(texts.size(), 4u);
  Picture picture(320, 180);
  ClFrame frame = picture.Frame();
  caption.Render(&frame, 0.0);
  // The masks must be filled by the render first, otherwise finding them empty after the release
  // would prove nothing.
  for (ClTitleText* text : texts) EXPECT_FALSE(text->GetGlyphMask().IsEmpty());
  caption.ReleaseCache();
  for (ClTitleText* text : texts) EXPECT_TRUE(text->GetGlyphMask().IsEmpty());
  // And the next frame draws the same pixels again.
  Picture again(320, 180);
  ClFrame againFrame = again.Frame();
  caption.Render(&againFrame, 0.0);
  EXPECT_EQ(again.Bytes(), picture.Bytes());
}

}  // namespace
