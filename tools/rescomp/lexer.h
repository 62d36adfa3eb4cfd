// Tokens of a resource script: numbers, words, quoted texts (C escapes,
// adjacent texts joined), punctuation. `//` and `#` start comments.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rescomp {

class ScriptSymbols;

struct Token {
  enum Kind { Number, Word, Text, Punct, End } kind = End;
  std::string text;  // word, decoded text or punctuation character
  int64_t number = 0;
  int line = 0;
};

class Lexer {
 public:
  // `symbols` holds the ids the deliverable's scripts define; a script read
  // without it may only use built-in names.
  Lexer(std::string source, std::string fileName, ScriptSymbols* symbols = nullptr);

  const Token& Peek() const { return tokens_[pos_]; }
  // The token after the next one.
  const Token& PeekAfter() const { return tokens_[pos_ + 1 < tokens_.size() ? pos_ + 1 : pos_]; }
  Token Next();
  bool AcceptPunct(char c);
  bool AcceptWord(const char* word);  // case-insensitive
  void ExpectPunct(char c);
  int64_t ExpectNumber();
  std::string ExpectText();
  std::string ExpectWord();

  [[noreturn]] void Fail(const std::string& message) const;
  const std::string& fileName() const { return fileName_; }
  ScriptSymbols* symbols() const { return symbols_; }

 private:
  void Tokenize(const std::string& source);
  std::vector<Token> tokens_;
  size_t pos_ = 0;
  std::string fileName_;
  ScriptSymbols* symbols_ = nullptr;
};

}  // namespace rescomp
