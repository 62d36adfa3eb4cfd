// A loopback socket that listens and accepts nobody, for tests that check a
// name or address is never connected to: a connection made to it waits in
// its queue, where a non-blocking accept finds it.
#pragma once

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vrtest {

class LoopbackListener {
 public:
  LoopbackListener() {
    m_socket = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_socket < 0 || bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0 || listen(m_socket, 8) != 0)
      ADD_FAILURE() << "no loopback socket";
    m_port = ntohs(address.sin_port);
  }
  ~LoopbackListener() {
    if (m_socket >= 0) close(m_socket);
  }
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  int Port() const { return m_port; }
  // Whether a connection was made (and waits to be accepted).
  bool Connected() const {
    const int connection = accept(m_socket, nullptr, nullptr);
    if (connection < 0) return false;
    close(connection);
    return true;
  }

 private:
  int m_socket = -1;
  int m_port = 0;
};

}  // namespace vrtest
