/*
 * Opens a batch on the hub at construction and ends it with one Flush, from Close or the
 * destructor.
 */
#include "show/change_batch.h"

ClChangeBatch::ClChangeBatch(int discard) : ClChangeBatch(discard, ClChangeNotifier::Instance()) {}

ClChangeBatch::ClChangeBatch(int discard, ClChangeNotifier& hub) : m_hub(hub) { m_hub.EnterBatch(discard ? 0 : 1); }

ClChangeBatch::~ClChangeBatch() { Close(); }

void ClChangeBatch::Close() {
  if (!m_open) return;
  // Cleared before Flush, so that a Close reached during the flush does not flush twice.
  m_open = 0;
  m_hub.Flush();
}
