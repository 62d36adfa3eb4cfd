// Progress of a long operation, 0 to 1, divided into nested sub-ranges: an
// operation brackets each of its steps with BeginStep (its share of its own
// range, in percent) and EndStep, reports inside a step with Set or Add
// (percent of the step unless the scale was changed), and stops when any of
// these returns false. The display (a dialog, a wizard) implements the text
// and update operations and sets the cancel flag.
#pragma once

#include <atomic>

#include "core/string.h"

class ClProgress {
 public:
  ClProgress();
  ClProgress(const ClProgress&) = delete;
  ClProgress& operator=(const ClProgress&) = delete;
  // Stops when active.
  virtual ~ClProgress();

  // Resets the value, the units (percent) and the cancel flag and becomes
  // active; false when it is active already.
  virtual bool Start(const char* title);
  // Drops every open sub-range and becomes idle.
  virtual void Stop();
  // Opens a sub-range of the given share of the current one (starting an
  // idle progress); false for a share not above 0 or when no memory is left.
  virtual bool BeginStep(double percent, const char* text);
  // Completes the current sub-range and returns to the one around it (the
  // outermost stops); a step that did not go well sets the cancel flag.
  // Returns false when not active or cancelled.
  virtual bool EndStep(bool ok);
  virtual void OnEnableCancel(bool enable);
  virtual void SetTextF(const char* format, ...) __attribute__((format(printf, 2, 3)));
  virtual void SetText(const char* text) = 0;
  virtual void GetText(ClString& out) = 0;
  // Shows the current value, lets the display run and sets the cancel flag
  // when the user cancelled.
  virtual void OnUpdate() = 0;

  // Moves to a position inside the current sub-range; false once cancelled.
  bool Set(double value);
  // Moves on by an amount of the current sub-range; false once cancelled.
  bool Add(double value);
  // Lets the display run; false once cancelled.
  bool Update();
  // Passes the request to the display, except that disabling is ignored
  // while two or more sub-ranges are open inside one another.
  void EnableCancel(bool enable);

  // Units of Set and Add inside the current step (0.01: percent).
  void SetScale(double scale) { m_scale = scale; }
  double GetScale() const { return m_scale; }
  double GetCurrent() const { return m_current; }
  bool IsCancelled() const { return m_cancelled != 0; }
  // The display's Cancel button (true); false takes back every cancel.
  void SetCancelled(bool cancelled) {
    m_cancelRequested = cancelled ? 1 : 0;
    m_cancelled = cancelled ? 1 : 0;
  }
  // Whether the display asked to stop since the start.
  bool IsCancelRequested() const { return m_cancelRequested != 0; }
  // Takes back the cancel that a failed step set, so that the work goes on
  // past a failure it handled; a cancel the display asked for stays.
  // Returns whether the work may go on.
  bool ResumeAfterFailure();
  bool IsActive() const { return m_active != 0; }

 private:
  struct SavedRange {
    double base;
    double scale;
    double range;
    SavedRange* saved;
  };
  void RestoreSaved();
  int SavedDepth() const;

  double m_base = 0;
  double m_scale = 0.01;
  double m_range = 1;
  SavedRange* m_saved = nullptr;
  double m_current = 0;
  // Set by the display's thread, read by the working one.
  std::atomic<int> m_cancelled{0};
  std::atomic<int> m_cancelRequested{0};
  std::atomic<int> m_active{0};
};

// Ends on the way out the steps that an operation opened through it (as
// failed steps), so that an exception leaves the progress balanced.
class ClProgressSteps {
 public:
  explicit ClProgressSteps(ClProgress* progress) : m_progress(progress) {}
  ClProgressSteps(const ClProgressSteps&) = delete;
  ClProgressSteps& operator=(const ClProgressSteps&) = delete;
  ~ClProgressSteps();

  // BeginStep on the progress (true without a progress), counted when it opened.
  bool Begin(double percent, const char* text = nullptr);
  // EndStep of the innermost step this guard opened.
  bool End(bool ok = true);

 private:
  ClProgress* m_progress;
  int m_open = 0;
};
