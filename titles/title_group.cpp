/*
 * Shows or hides a nested chain of title objects by the value of a parsed condition. Load parses
 * the text and takes the first value, Notify evaluates the node again when text or variables
 * change, and Render just reads the resulting atomic flag. Calls meant for the outer chain go on
 * through the base class after the children are served.
 */
#include "titles/title_group.h"

#include "core/store/store_node.h"
#include "titles/title_caption.h"
#include "titles/title_condition.h"

ClTitleGroup::~ClTitleGroup() { delete m_condition; }

void ClTitleGroup::Reset() {
  m_children.Reset();
  ClTitleObject::Reset();
}

BOOL ClTitleGroup::Load(CTAFStoreNode* node, int arg) {
  delete m_condition;
  m_condition = nullptr;
  m_conditionText.Empty();
  m_shown.store(true, std::memory_order_release);
  if (!node) return FALSE;
  ClString text;
  if (text.ReadValue(node, "Condition") && !text.IsEmpty()) {
    text.MakeLower();
    m_conditionText = text;
    // Parsing writes into the text it reads.
    ClString scratch(text);
    m_condition = ClTitleCondition::Parse(scratch.GetBuffer(), &m_caption->GetVariables(), 0);
    m_shown.store(!m_condition || m_condition->GetValue() != 0, std::memory_order_release);
    // A condition that cannot even be allocated hides the group, as one
    // that does not parse does.
    if (!m_condition) m_shown.store(false, std::memory_order_release);
  }
  return m_children.Load(node, m_caption, arg);
}

BOOL ClTitleGroup::Save(CTAFStoreNode* node, int arg) {
  if (!node) return FALSE;
  WriteTitleObjectType(node, TITLE_OBJECT_GROUP);
  if (!m_conditionText.IsEmpty()) node->SetString("Condition", m_conditionText);
  m_children.Save(node, arg);
  return TRUE;
}

void ClTitleGroup::Render(const TitleRenderContext& context) {
  // A hidden group skips its children, yet the objects after it in the outer chain must still
  // draw.
  if (IsShown()) m_children.Render(context);
  ClTitleObject::Render(context);
}

void ClTitleGroup::Notify(int code, void* data) {
  // A font change carries a ClTitleFont, so the cast below would be wrong for it.
  if (m_condition && (code == TITLE_NOTIFY_TEXT || code == TITLE_NOTIFY_VARIABLES) && data) {
    const int value = m_condition->Evaluate(static_cast<const ClTitleVariables*>(data));
    m_shown.store(value != 0, std::memory_order_release);
  }
  m_children.Notify(code, data);
  ClTitleObject::Notify(code, data);
}
