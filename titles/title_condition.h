// Title conditions: tiny expressions over the caption variables that decide
// whether a group of title objects shows ("lines > 1", "(chars[1] < 20) and
// (words[1] > 3)"). One node holds one operator; longer expressions nest in
// parentheses.
#pragma once

#include "platform/types.h"

class ClTitleVariables;
class ClTitleBinaryCondition;

class ClTitleCondition {
 public:
  virtual ~ClTitleCondition() = default;
  // Recomputes the value from the variables and keeps it.
  virtual int Evaluate(const ClTitleVariables* variables) = 0;
  int GetValue() const { return m_value; }

  // Builds a node from the (lower-cased) text, which parsing writes into;
  // names are resolved against the variables, and the node is evaluated
  // once. Null only when the node itself cannot be allocated.
  static ClTitleBinaryCondition* Parse(char* text, const ClTitleVariables* variables, int negate);

 protected:
  int m_value = 0;
};

class ClTitleConstantCondition : public ClTitleCondition {
 public:
  explicit ClTitleConstantCondition(int value) { m_value = value; }
  int Evaluate(const ClTitleVariables*) override { return m_value; }
};

class ClTitleVariableCondition : public ClTitleCondition {
 public:
  ClTitleVariableCondition(int value, int index, int negate);
  int Evaluate(const ClTitleVariables* variables) override;

 private:
  int m_index;
  int m_negate;
};

// Operator codes.
enum ClTitleOperator {
  TITLE_OP_NONE = -1,
  TITLE_OP_LESS = 0,
  TITLE_OP_LESS_EQUAL = 1,
  TITLE_OP_EQUAL = 2,
  TITLE_OP_GREATER_EQUAL = 3,
  TITLE_OP_GREATER = 4,
  TITLE_OP_NOT_EQUAL = 5,
  TITLE_OP_AND = 6,
  TITLE_OP_OR = 7,
  TITLE_OP_XOR = 8,
};

class ClTitleBinaryCondition : public ClTitleCondition {
 public:
  ~ClTitleBinaryCondition() override;
  // 0 when an operand is missing or no operator was recognised.
  int Evaluate(const ClTitleVariables* variables) override;
  int GetOperator() const { return m_op; }

 private:
  friend class ClTitleConditionParser;
  ClTitleCondition* m_left = nullptr;
  ClTitleCondition* m_right = nullptr;
  int m_op = TITLE_OP_NONE;
  int m_negate = 0;
};
