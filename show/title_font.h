// The font description of a title: colour, face and style bits. A scene
// keeps one as the cache of its title's font; the style keeps two.
#pragma once

#include <cstdint>

#include "core/string.h"

class CTAFStoreNode;

class ClTitleFont {
 public:
  // Style bits.
  enum : int32_t { kItalic = 1, kBold = 2, kUnderline = 4 };

  // Whether an outline font whose family equals the face (case-insensitive)
  // is installed; a query installed by the text engine (or a test) answers
  // in place of the platform's.
  using InstalledQuery = bool (*)(const char* face);
  static void SetInstalledQuery(InstalledQuery query);
  static bool IsInstalled(const char* face);
  // The face that stands in for one that is not installed. The text engine
  // installs the substitution; until then the face stays.
  using Substitution = void (*)(ClString& face);
  static void SetSubstitution(Substitution substitution);

  ClTitleFont() = default;
  ClTitleFont(const ClTitleFont& other) = default;
  ClTitleFont& operator=(const ClTitleFont& other) = default;
  bool operator==(const ClTitleFont& other) const;

  // 0 for a null node or one without "Font" (then only the face may have
  // been read); otherwise the face (substituted when not installed), then
  // "Color" and "Style" with the present values as defaults; 1.
  int Load(CTAFStoreNode* node);
  int Save(CTAFStoreNode* node) const;
  void Assign(const ClTitleFont& other) { *this = other; }

  int32_t GetColor() const { return m_color; }
  void SetColor(int32_t color) { m_color = color; }
  const ClString& GetFace() const { return m_face; }
  void SetFace(const char* face) { m_face = face; }
  int32_t GetStyle() const { return m_style; }
  void SetStyle(int32_t style) { m_style = style; }
  // A face whose name begins with '@' is set vertically.
  bool IsVertical() const { return m_face.GetLength() > 0 && m_face.GetText()[0] == '@'; }

 private:
  int32_t m_color = 0;
  ClString m_face;
  int32_t m_style = 0;
};
