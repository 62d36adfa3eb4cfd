// A small HTTP server on 127.0.0.1 for tests: each connection gets the next
// scripted answer (status, extra header lines, body), optionally after a
// delay, or none at all (a silent server). The request lines it was sent
// are kept.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A single background thread serves connections one after another: it reads the request head,
// records its first line, takes the next queued answer, replies and closes. Tests queue answers
// with Push and look at Requests from their own thread, so both lists are guarded by m_lock.
class HttpTestServer {
 public:
  struct Answer {
    Answer(int code = 200, std::string text = {}) : status(code), body(std::move(text)) {}
    int status = 200;
    std::string body;
    std::string headers;  // extra lines, each ended by CR LF
    int delayMs = 0;      // before the answer is sent
    bool silent = false;  // never answers
  };

  HttpTestServer() {
    m_socket = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(m_socket, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is left at 0, so the system picks a free one; getsockname then reads it back for
    // Url.
    bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    listen(m_socket, 8);
    m_thread = std::thread([this] { Serve(); });
  }
  ~HttpTestServer() {
    // The flag lets Serve leave its waiting loops, and the join comes before the close so that the
    // thread never uses a closed socket.
    m_stop = true;
    m_thread.join();
    close(m_socket);
  }

  void Push(Answer answer) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_answers.push_back(std::move(answer));
  }
  std::string Url(const std::string& path = "") const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
  int GetPort() const { return m_port; }
  // The request lines ("GET /path?query HTTP/1.1") received so far.
  std::vector<std::string> Requests() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_requests;
  }

 private:
  static constexpr int kPollMs = 10;

  // Waits in short slices so that m_stop is noticed; false means the server is stopping. A hang-up
  // also counts as ready, and recv then reports it.
  bool Wait(int socket) {
    pollfd item{socket, POLLIN, 0};
    while (!m_stop)
      if (poll(&item, 1, kPollMs) > 0) return true;
    return false;
  }

  void Serve() {
    while (Wait(m_socket)) {
      int client = accept(m_socket, nullptr, nullptr);
      if (client < 0) continue;
      std::string request;
      char buffer[4096];
      // The head may arrive in pieces, so the search runs over all the text gathered so far. A
      // request body is not waited for.
      while (request.find("\r\n\r\n") == std::string::npos && Wait(client)) {
        ssize_t n = recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, static_cast<size_t>(n));
      }
      Answer answer;
      {
        std::lock_guard<std::mutex> guard(m_lock);
        // Recorded before any delay, so a test can see the request while its answer is still
        // pending.
        m_requests.push_back(request.substr(0, request.find("\r\n")));
        if (!m_answers.empty()) {
          answer = m_answers.front();
          m_answers.pop_front();
        } else {
          // A connection with no scripted answer left gets a 404 with an empty body.
          answer.status = 404;
        }
      }
      auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(answer.delayMs);
      // A silent answer holds the connection open until the server stops, and later connections
      // are not served meanwhile.
      while ((answer.silent || std::chrono::steady_clock::now() < until) && !m_stop)
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
      if (!m_stop) {
        std::string reply = "HTTP/1.1 " + std::to_string(answer.status) +
                            " Answer\r\nContent-Length: " + std::to_string(answer.body.size()) +
                            "\r\nConnection: close\r\n" + answer.headers + "\r\n" + answer.body;
        for (size_t sent = 0; sent < reply.size();) {
          // One send may take only part of the reply, hence the loop. MSG_NOSIGNAL makes a client
          // that has gone away an error here instead of a signal that would end the test process.
          ssize_t n = send(client, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
          if (n <= 0) break;
          sent += static_cast<size_t>(n);
        }
      }
      close(client);
    }
  }

  int m_socket = -1;
  int m_port = 0;
  std::atomic<bool> m_stop{false};
  std::mutex m_lock;
  std::deque<Answer> m_answers;
  std::vector<std::string> m_requests;
  std::thread m_thread;
};
