/*
 * Parses a text such as "(lines > 1) and (chars < 20)" into a tree and evaluates it against the
 * title's variables. ParseCondition reads one operand, one operator and one operand; ParseOperand
 * calls it again for a parenthesised part. There is no precedence, and text after the second
 * operand is not read, so combined tests need parentheses. A missing operand or operator makes
 * that condition 0. Evaluate walks the tree again with the current values.
 */
#include "titles/title_condition.h"

#include <climits>
#include <new>
#include <string>
#include <string_view>

#include "core/ascii.h"
#include "titles/title_variables.h"

namespace {

// Deeper nesting than this gives a null operand, so that hostile presets
// cannot exhaust the stack.
constexpr int kMaxNesting = 64;

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Brackets count as name characters so that "words[1]" reads as one name.
bool IsNameChar(char c) { return IsLetter(c) || IsDigit(c) || c == '_' || c == '[' || c == ']'; }

const char* SkipBlanks(const char* p) {
  while (IsAsciiSpace(*p)) ++p;
  return p;
}

// The sign flips the number; the most negative one has no opposite and
// saturates.
int Negated(int value) { return value == INT_MIN ? INT_MAX : -value; }

struct OperatorText {
  const char* text;
  int length;
  int code;
};

// In matching order: a two-character operator before its one-character start.
const OperatorText kOperators[] = {
    {"!=", 2, TITLE_OP_NOT_EQUAL}, {"&&", 2, TITLE_OP_AND},   {"<=", 2, TITLE_OP_LESS_EQUAL},
    {"<", 1, TITLE_OP_LESS},       {"==", 2, TITLE_OP_EQUAL}, {">=", 2, TITLE_OP_GREATER_EQUAL},
    {">", 1, TITLE_OP_GREATER},    {"and", 3, TITLE_OP_AND},  {"or", 2, TITLE_OP_OR},
    {"xor", 3, TITLE_OP_XOR},      {"^", 1, TITLE_OP_XOR},    {"||", 2, TITLE_OP_OR},
};

}  // namespace

class ClTitleConditionParser {
 public:
  explicit ClTitleConditionParser(const ClTitleVariables* variables) : m_variables(variables) {}

  // The text must be writable, as stripping puts a terminator into it. The nodes keep numbers and
  // indices, not text, so the buffer may go once this returns.
  ClTitleBinaryCondition* ParseCondition(char* text, int negate, int depth) {
    auto* node = new (std::nothrow) ClTitleBinaryCondition;
    if (!node) return nullptr;
    const char* cursor = StripOuterParentheses(text);
    node->m_left = ParseOperand(cursor, depth);
    node->m_op = ParseOperator(cursor);
    node->m_right = ParseOperand(cursor, depth);
    node->m_negate = negate;
    node->Evaluate(m_variables);
    return node;
  }

 private:
  // "(a<b)" becomes "a<b"; "(a)<(b)" stays as it is.
  static char* StripOuterParentheses(char* text) {
    char* open = text;
    while (IsAsciiSpace(*open)) ++open;
    if (*open != '(') return text;
    char* last = nullptr;
    for (char* p = open; *p; ++p)
      if (!IsAsciiSpace(*p)) last = p;
    if (last == open || *last != ')') return text;
    int depth = 0;
    // In "(a)<(b)" the first closing bracket takes depth to -1: the outer two are not a pair, and
    // the text is returned uncut.
    for (char* p = open + 1; p < last; ++p) {
      if (*p == '(') ++depth;
      if (*p == ')' && --depth < 0) return text;
    }
    if (depth != 0) return text;
    *last = '\0';
    return open + 1;
  }

  // The cursor moves past what was read, even for an unknown name or a part nested too deeply, so
  // the operator after it is still found.
  ClTitleCondition* ParseOperand(const char*& cursor, int depth) {
    const char* p = SkipBlanks(cursor);
    int negate = 0;
    if (*p == '-') {
      negate = 1;
      p = SkipBlanks(p + 1);
    }
    if (IsDigit(*p)) {
      // Saturates instead of overflowing.
      long long value = 0;
      while (IsDigit(*p)) {
        value = value * 10 + (*p++ - '0');
        // Clamped at each digit, so the next step stays within long long: 9999999999 ends as
        // 2147483647.
        if (value > INT_MAX) value = INT_MAX;
      }
      cursor = p;
      const int number = static_cast<int>(value);
      return new (std::nothrow) ClTitleConstantCondition(negate ? Negated(number) : number);
    }
    if (IsLetter(*p) || *p == '_') {
      const char* start = p;
      while (IsNameChar(*p)) ++p;
      cursor = p;
      const std::string name(start, p);
      const int index = m_variables ? m_variables->Find(name.c_str()) : -1;
      // Names are resolved once, here: a variable added to the table later stays unknown until the
      // text is parsed again.
      if (index < 0) return nullptr;
      return new (std::nothrow)
          ClTitleVariableCondition(m_variables->GetValue(static_cast<UINT>(index)), index, negate);
    }
    if (*p == '(') {
      int level = 0;
      const char* close = p;
      for (; *close; ++close) {
        if (*close == '(') ++level;
        if (*close == ')' && --level == 0) break;
      }
      if (!*close) return nullptr;
      cursor = close + 1;
      if (depth >= kMaxNesting) return nullptr;
      // The copy ends at the matching bracket and can be cut up without touching the text that
      // cursor still points into.
      std::string inner(p + 1, close);
      return ParseCondition(inner.data(), negate, depth + 1);
    }
    return nullptr;
  }

  static int ParseOperator(const char*& cursor) {
    const char* p = SkipBlanks(cursor);
    for (const OperatorText& op : kOperators) {
      // With "<" tried first, "a<=5" would leave "=5", which is no operand. Near the end substr
      // clips, so a short tail just fails to match.
      if (std::string_view(p).substr(0, static_cast<size_t>(op.length)) == op.text) {
        cursor = p + op.length;
        return op.code;
      }
    }
    return TITLE_OP_NONE;
  }

  const ClTitleVariables* m_variables;
};

ClTitleBinaryCondition* ClTitleCondition::Parse(char* text, const ClTitleVariables* variables, int negate) {
  ClTitleConditionParser parser(variables);
  // A writable array, because the parser takes a char* and not a literal.
  char empty[] = "";
  return parser.ParseCondition(text ? text : empty, negate, 0);
}

ClTitleVariableCondition::ClTitleVariableCondition(int value, int index, int negate)
    : m_index(index), m_negate(negate) {
  m_value = negate ? Negated(value) : value;
}

// The entry is found by index, so the table's order must not change after parsing.
int ClTitleVariableCondition::Evaluate(const ClTitleVariables* variables) {
  // A table that lost the entry reads as 0.
  const int value = variables ? variables->GetValue(static_cast<UINT>(m_index)) : 0;
  m_value = m_negate ? Negated(value) : value;
  return m_value;
}

ClTitleBinaryCondition::~ClTitleBinaryCondition() {
  delete m_left;
  delete m_right;
}

int ClTitleBinaryCondition::Evaluate(const ClTitleVariables* variables) {
  if (!m_left || !m_right || m_op == TITLE_OP_NONE) {
    m_value = 0;
    return m_value;
  }
  // Both sides are evaluated before the switch, even for "and" and "or", so the m_value of both
  // operands is refreshed.
  const int a = m_left->Evaluate(variables);
  const int b = m_right->Evaluate(variables);
  int result = 0;
  switch (m_op) {
    case TITLE_OP_LESS:
      result = a < b;
      break;
    case TITLE_OP_LESS_EQUAL:
      result = a <= b;
      break;
    case TITLE_OP_EQUAL:
      result = a == b;
      break;
    case TITLE_OP_GREATER_EQUAL:
      result = a >= b;
      break;
    case TITLE_OP_GREATER:
      result = a > b;
      break;
    case TITLE_OP_NOT_EQUAL:
      result = a != b;
      break;
    case TITLE_OP_AND:
      result = a && b;
      break;
    case TITLE_OP_OR:
      result = a || b;
      break;
    case TITLE_OP_XOR:
      // Compares truth, not bits: 2 xor 1 is 0 because both are non-zero.
      result = (a != 0) != (b != 0);
      break;
    default:
      result = 0;
      break;
  }
  // A leading minus turns 1 into -1, which still counts as true in an outer "and" or "or".
  m_value = m_negate ? -result : result;
  return m_value;
}
