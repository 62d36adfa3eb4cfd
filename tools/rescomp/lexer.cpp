/*
 * Splits a whole resource script into tokens when the lexer is constructed, then hands them out
 * through a cursor. The Accept methods consume a token only when it matches and otherwise leave
 * the cursor alone, so a parser can try alternatives in turn. The Expect methods throw an error
 * with file and line instead. The token list closes with an End token that the cursor cannot pass,
 * so looking ahead stays valid at the end of the script.
 */
#include "lexer.h"

#include <strings.h>
#include <cctype>
#include <stdexcept>

namespace rescomp {

Lexer::Lexer(std::string source, std::string fileName, ScriptSymbols* symbols)
    : fileName_(std::move(fileName)), symbols_(symbols) {
  Tokenize(source);
}

void Lexer::Fail(const std::string& message) const {
  throw std::runtime_error(fileName_ + ":" + std::to_string(Peek().line) + ": " + message);
}

static int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void Lexer::Tokenize(const std::string& s) {
  int line = 1;
  size_t i = 0;
  // Fail cannot serve here: it takes the line from Peek(), and there may be no token yet. This one
  // uses the running line count.
  auto fail = [&](const std::string& m) {
    throw std::runtime_error(fileName_ + ":" + std::to_string(line) + ": " + m);
  };
  while (i < s.size()) {
    const char c = s[i];
    if (c == '\n') {
      ++line;
      ++i;
      continue;
    }
    if (isspace(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    if (c == '#' || (c == '/' && i + 1 < s.size() && s[i + 1] == '/')) {
      while (i < s.size() && s[i] != '\n') ++i;
      // The newline stays unread so that the main loop counts it.
      continue;
    }
    Token t;
    t.line = line;
    if (c == '"') {
      t.kind = Token::Text;
      ++i;
      for (;;) {
        if (i >= s.size() || s[i] == '\n') fail("unterminated text");
        char d = s[i++];
        if (d == '"') break;
        if (d != '\\') {
          t.text += d;
          continue;
        }
        if (i >= s.size()) fail("unterminated escape");
        char e = s[i++];
        switch (e) {
          case 'n':
            t.text += '\n';
            break;
          case 'r':
            t.text += '\r';
            break;
          case 't':
            t.text += '\t';
            break;
          case 'a':
            t.text += '\a';
            break;
          case '0':
            t.text += '\0';
            break;
          case '\\':
            t.text += '\\';
            break;
          case '"':
            t.text += '"';
            break;
          case 'x': {
            // Takes at most two hex digits, so \x41B decodes to 'A' followed by a plain 'B'.
            int v = 0, n = 0;
            while (n < 2 && i < s.size() && HexValue(s[i]) >= 0) v = v * 16 + HexValue(s[i++]), ++n;
            if (n == 0) fail("bad \\x escape");
            t.text += static_cast<char>(v);
            break;
          }
          default:
            fail(std::string("unknown escape \\") + e);
        }
      }
      // Adjacent texts are one text.
      if (!tokens_.empty() && tokens_.back().kind == Token::Text) {
        // The joined token keeps the line of its first part; t itself is dropped.
        tokens_.back().text += t.text;
        continue;
      }
    } else if (isdigit(static_cast<unsigned char>(c)) ||
               (c == '-' && i + 1 < s.size() && isdigit(static_cast<unsigned char>(s[i + 1])))) {
      t.kind = Token::Number;
      size_t end = 0;
      // Base 0 lets the prefix choose the radix: 0x10 gives 16, 010 gives 8 and 10 gives 10. The
      // minus sign is part of the number, and end counts the characters used.
      t.number = std::stoll(s.substr(i), &end, 0);
      i += end;
      // A trailing L (long) suffix is accepted and ignored.
      if (i < s.size() && (s[i] == 'L' || s[i] == 'l')) ++i;
    } else if (isalpha(static_cast<unsigned char>(c)) || c == '_') {
      t.kind = Token::Word;
      while (i < s.size() && (isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_')) t.text += s[i++];
    } else {
      t.kind = Token::Punct;
      t.text = std::string(1, c);
      ++i;
    }
    tokens_.push_back(std::move(t));
  }
  // Keeps the default kind End and carries the last line, so errors at the end of the script still
  // name a place.
  Token end;
  end.line = line;
  tokens_.push_back(end);
}

Token Lexer::Next() {
  Token t = tokens_[pos_];
  // Stays on the End token once it is reached, so further calls return End again.
  if (pos_ + 1 < tokens_.size()) ++pos_;
  return t;
}

bool Lexer::AcceptPunct(char c) {
  if (Peek().kind == Token::Punct && Peek().text[0] == c) {
    Next();
    return true;
  }
  return false;
}

bool Lexer::AcceptWord(const char* word) {
  if (Peek().kind == Token::Word && strcasecmp(Peek().text.c_str(), word) == 0) {
    Next();
    return true;
  }
  return false;
}

void Lexer::ExpectPunct(char c) {
  if (!AcceptPunct(c)) Fail(std::string("expected '") + c + "'");
}

int64_t Lexer::ExpectNumber() {
  if (Peek().kind != Token::Number) Fail("expected a number");
  return Next().number;
}

std::string Lexer::ExpectText() {
  if (Peek().kind != Token::Text) Fail("expected a quoted text");
  return Next().text;
}

std::string Lexer::ExpectWord() {
  if (Peek().kind != Token::Word) Fail("expected a word");
  return Next().text;
}

}  // namespace rescomp
