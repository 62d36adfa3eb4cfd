/*
 * Ties a listener's place in the hub to its lifetime: construction registers it, except with
 * StartsLater, and destruction goes through StopListening.
 */
#include "show/change_listener.h"

ClChangeListener::ClChangeListener() : ClChangeListener(ClChangeNotifier::Instance()) {}

ClChangeListener::ClChangeListener(ClChangeNotifier& hub) : m_hub(hub) { m_hub.Register(this); }

ClChangeListener::ClChangeListener(StartsLater, ClChangeNotifier& hub) : m_hub(hub) {}

ClChangeListener::~ClChangeListener() { StopListening(); }

void ClChangeListener::StartListening() { m_hub.Register(this); }

void ClChangeListener::StopListening() { m_hub.Unregister(this); }
