/*
 * Maps nested steps of a task onto one position running from 0 to 1. BeginStep saves the enclosing
 * range and takes a share of it, EndStep restores it, and the outermost pair also starts and stops
 * the task. A failed step marks the whole task cancelled, which later calls report by returning
 * false.
 */
#include "core/progress.h"

#include <cstdarg>
#include <new>

ClProgress::ClProgress() = default;

ClProgress::~ClProgress() {
  if (m_active) ClProgress::Stop();
}

bool ClProgress::Start(const char*) {
  if (m_active) return false;
  while (m_saved) RestoreSaved();
  m_base = 0;
  // Units a step of the last task chose (an outermost step restores none)
  // must not carry over into this one.
  m_scale = 0.01;
  m_range = 1;
  m_current = 0;
  m_cancelled = 0;
  m_cancelRequested = 0;
  m_active = 1;
  return true;
}

void ClProgress::Stop() {
  if (!m_active) return;
  while (m_saved) RestoreSaved();
  m_active = 0;
}

bool ClProgress::BeginStep(double percent, const char* text) {
  // Written as a negation so that NaN is refused along with zero and negative values.
  if (!(percent > 0)) return false;
  if (m_active) {
    auto* saved = new (std::nothrow) SavedRange{m_base, m_scale, m_range, m_saved};
    // Nothing has changed yet, so a caller that gets false must not call EndStep.
    if (!saved) return false;
    m_saved = saved;
  } else if (!Start(text)) {
    return false;
  }
  // The enclosing scale is needed here, before it is reset below. A 50 percent step gets 0.5 of
  // the task, and a 20 percent step inside it 0.1.
  m_range = percent * m_scale * m_range;
  m_base = m_current;
  m_scale = 0.01;
  if (text) SetText(text);
  return true;
}

bool ClProgress::EndStep(bool ok) {
  if (!m_active) return false;
  if (!ok) m_cancelled = 1;
  // The position jumps to the step's end however much was reported, so the next step starts in the
  // right place.
  m_current = m_base + m_range;
  OnUpdate();
  if (m_saved)
    RestoreSaved();
  else
    Stop();
  return !m_cancelled;
}

bool ClProgress::ResumeAfterFailure() {
  if (m_cancelRequested) return false;
  // This forgives a step that ended with false, but not a requested cancel.
  m_cancelled = 0;
  // The display may have asked in between.
  if (m_cancelRequested) m_cancelled = 1;
  return !m_cancelled;
}

void ClProgress::OnEnableCancel(bool) {}

void ClProgress::SetTextF(const char* format, ...) {
  ClString text;
  va_list arguments;
  va_start(arguments, format);
  text.FormatV(format, arguments);
  va_end(arguments);
  SetText(text.GetText());
}

bool ClProgress::Set(double value) {
  // With base 0.2, range 0.5 and scale 0.01, a value of 40 gives 0.4.
  m_current = m_base + m_range * m_scale * value;
  OnUpdate();
  return !m_cancelled;
}

bool ClProgress::Add(double value) {
  m_current += m_range * m_scale * value;
  OnUpdate();
  return !m_cancelled;
}

bool ClProgress::Update() {
  OnUpdate();
  return !m_cancelled;
}

void ClProgress::EnableCancel(bool enable) {
  // Steps nested three deep or more cannot switch cancelling off, but they can switch it on.
  if (!enable && SavedDepth() >= 2) return;
  OnEnableCancel(enable);
}

void ClProgress::RestoreSaved() {
  // Needs a saved range; the position reached is left as it is.
  SavedRange* saved = m_saved;
  m_base = saved->base;
  m_scale = saved->scale;
  m_range = saved->range;
  m_saved = saved->saved;
  delete saved;
}

int ClProgress::SavedDepth() const {
  int depth = 0;
  for (const SavedRange* s = m_saved; s; s = s->saved) ++depth;
  return depth;
}

// Steps still open on an early return or exception end as failed, so successful code must call End
// itself.
ClProgressSteps::~ClProgressSteps() {
  while (m_open > 0) End(false);
}

bool ClProgressSteps::Begin(double percent, const char* text) {
  if (!m_progress) return true;
  if (!m_progress->BeginStep(percent, text)) return false;
  ++m_open;
  return true;
}

bool ClProgressSteps::End(bool ok) {
  if (!m_progress || m_open == 0) return true;
  // Counting down first keeps the destructor from closing the step again should EndStep throw.
  --m_open;
  return m_progress->EndStep(ok);
}
