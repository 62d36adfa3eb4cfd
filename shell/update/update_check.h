// The update check: on a worker thread, the update server is asked for a
// message about this product and version; the answer's "Message" is kept in
// the settings document "{CFG}\Settings\Messages.cfg", which the main window
// shows as a link.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "platform/serving_waits.h"
#include "platform/types.h"

class CHttpSession;

// The product identifier text the server knows this program by.
extern const char kUpdateProductId[];
// Where the last answer's message is kept (alias path).
extern const char kUpdateMessagesPath[];

// The worker thread of a check. OnDone runs on the worker, once per check,
// when the check has ended (also when it was stopped).
class ClWorkerThread {
 public:
  ClWorkerThread() = default;
  // Stops a running check; a derived class calls Stop in its own destructor,
  // while its OnDone can still run.
  virtual ~ClWorkerThread();
  ClWorkerThread(const ClWorkerThread&) = delete;
  ClWorkerThread& operator=(const ClWorkerThread&) = delete;

  virtual void OnDone() = 0;

  // Starts a check unless one runs; true when a check runs afterwards.
  bool Start();
  bool IsRunning() const { return m_running.load(); }
  // Aborts a running check at once (its transfers are closed) and joins the
  // thread.
  void Stop();
  bool IsStopping() const { return m_stopping.load(); }

 private:
  friend int UpdateCheckThread(ClWorkerThread* checker);

  std::mutex m_lock;
  VrThread m_thread;
  std::atomic<bool> m_running{false};
  std::atomic<bool> m_stopping{false};
};

// The thread body: asks the server and stores the answer; always ends with
// the checker's OnDone. Returns 1.
int UpdateCheckThread(ClWorkerThread* checker);

// GET of the URL; a "Redirect" answer is followed once (to the product's own
// URL when one of its "Product..." children names this product, else to the
// root's "URL"), with the first URL's query appended. The answer is in the
// session's response.
BOOL HttpGetXml(CHttpSession& session, const char* url);

// The user setting "CheckUpdates" (default on).
BOOL IsUpdateCheckEnabled();
void SetUpdateCheckEnabled(BOOL on);

// The request URL for the server address: "<server>/services/CheckUpdate.asp
// ?Product=...&Version=...&LangID=xxxx".
std::string BuildUpdateUrl(const char* server);

// Stores an answer: not a value-store XML document: false, the file kept;
// without "Message": the file deleted; else the file replaced (atomically)
// by a new settings document holding the message.
bool StoreUpdateAnswer(const char* text, size_t length);
