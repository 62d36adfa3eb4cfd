// Caption variables and title conditions over the variables of a real text.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/string.h"
#include "titles/title_condition.h"
#include "titles/title_variables.h"

namespace {

// The variables a caption derives from its text (the colour and face ones
// at their defaults).
void FillFromText(ClTitleVariables& v, const char* text) {
  ClString s(text);
  v.Set("lines", static_cast<int>(s.CountLines()));
  v.Set("words[1]", s.CountWords(0));
  v.Set("words[2]", s.CountWords(1));
  v.Set("chars", static_cast<int>(std::string(text).size()));
  v.Set("chars[1]", s.CountChars(0));
  v.Set("chars[2]", s.CountChars(1));
  v.Set("intensity", 0);
  v.Set("vertical", 0);
}

int Evaluate(const std::string& condition, const ClTitleVariables& v) {
  std::string text = condition;
  std::unique_ptr<ClTitleBinaryCondition> node(ClTitleCondition::Parse(text.data(), &v, 0));
  EXPECT_NE(node, nullptr);
  return node ? node->GetValue() : -99;
}

TEST(TitleVariables, NamesAreUniqueCaseInsensitiveAndOwned) {
  ClTitleVariables v(10, 0);
  EXPECT_TRUE(v.Set("Lines", 1));
  EXPECT_TRUE(v.Set("LINES", 2));
  EXPECT_EQ(v.GetCount(), 1u);
  EXPECT_EQ(v.Find("lines"), 0);
  EXPECT_EQ(v[0].value, 2);
  EXPECT_FALSE(v.Set(nullptr, 3));
  EXPECT_EQ(v.Find("missing"), -1);
  v.Set("a", 1);
  v.Set("b", 2);
  v.Set("c", 3);
  EXPECT_FALSE(v.SetAt(4, 9));
  EXPECT_TRUE(v.SetAt(3, 9));
  EXPECT_FALSE(v.RemoveAt(4, 1));
  EXPECT_TRUE(v.RemoveAt(1, 100));  // cut to the end
  EXPECT_EQ(v.GetCount(), 1u);
  v.Remove("lines");
  EXPECT_EQ(v.GetCount(), 0u);
}

TEST(TitleCondition, EvaluatesOverTheCaptionText) {
  ClTitleVariables v(10, 0);
  FillFromText(v, "Hello world\r\nSecond line");
  struct Case {
    const char* condition;
    int value;
  };
  const Case cases[] = {
      {"lines > 1", 1},
      {"chars[1] >= 20 or words[1] > 3", 0},  // the text after the right operand is ignored
      {"(chars[1] >= 10) or (words[1] > 3)", 1},
      {"-(lines>1) < 0", 1},
      {"-(lines>1)", 0},  // a lone operand is 0
      {"vertical", 0},
      {"lines = 1", 0},
      {"lines == 2", 1},
      {"-1 < lines", 1},
      {"intensity<128 xor vertical", 1},
      {"(intensity<128)xor(vertical==0)", 0},
      {"lines!=2", 0},
      {"(lines>1)&&(chars[2]==11)", 1},
      {"(lines>5)||(words[2]>=2)", 1},
      {"((lines > 1))", 0},                  // one pair is stripped, the rest is a lone operand
      {"(lines > 1) and ((chars > 99)", 0},  // unbalanced right operand
      {"colour > 0", 0},
      {"lines ! 1", 0},
      {"99999999999999999999 > lines", 1},  // numbers saturate
      {"-99999999999999999999 < lines", 1},
      {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Evaluate(c.condition, v), c.value) << c.condition;
}

TEST(TitleCondition, FollowsTheVariablesWhenEvaluatedAgain) {
  ClTitleVariables v(10, 0);
  FillFromText(v, "One line");
  std::string text = "(lines > 1) or (vertical == 1)";
  std::unique_ptr<ClTitleBinaryCondition> node(ClTitleCondition::Parse(text.data(), &v, 0));
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->GetValue(), 0);
  FillFromText(v, "Two\r\nlines");
  EXPECT_EQ(node->Evaluate(&v), 1);
  std::string negated = "lines > 1";
  std::unique_ptr<ClTitleBinaryCondition> minus(ClTitleCondition::Parse(negated.data(), &v, 1));
  EXPECT_EQ(minus->GetValue(), -1);
}

TEST(TitleCondition, HostileTextGivesZeroWithoutHarm) {
  ClTitleVariables v(10, 0);
  FillFromText(v, "Hello world\r\nSecond line");
  const std::string deep = std::string(10000, '(') + "lines > 1" + std::string(10000, ')');
  EXPECT_EQ(Evaluate(deep, v), 0);
  const std::string unbalanced = "lines > " + std::string(10000, '(') + "1";
  EXPECT_EQ(Evaluate(unbalanced, v), 0);
  const std::string longName = std::string(5000, 'x') + " > 0";
  EXPECT_EQ(Evaluate(longName, v), 0);
  // A long name that is in the table is found: no fixed buffers.
  const std::string name(5000, 'y');
  v.Set(name.c_str(), 7);
  EXPECT_EQ(Evaluate(name + " == 7", v), 1);
  // Nesting within the limit still works; beyond it the innermost operand is
  // null and the whole condition 0.
  auto nested = [](int levels) {
    std::string e = "lines > 1";
    for (int i = 0; i < levels; ++i) e = "(" + e + ") and (lines < 3)";
    return e;
  };
  EXPECT_EQ(Evaluate(nested(30), v), 1);
  EXPECT_EQ(Evaluate(nested(100), v), 0);
}

}  // namespace
