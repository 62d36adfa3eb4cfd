/*
 * Sends and receives one message per call, passing a file descriptor as SCM_RIGHTS control data.
 * The sender's own descriptor stays open; the kernel gives the receiver a new one, which its
 * caller must close. Both calls start again when a signal interrupts them.
 */
#include "imaging/descriptor_packets.h"

#include <errno.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

bool SendPacket(int socket, const void* data, size_t size, int descriptor) {
  iovec part{const_cast<void*>(data), size};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  if (descriptor >= 0) {
    // CMSG_FIRSTHDR reads these two fields, so they are set before it; without a descriptor they
    // stay zero and no control data is sent.
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    memcpy(CMSG_DATA(header), &descriptor, sizeof(int));
  }
  for (;;) {
    // No SIGPIPE when the other end is gone: the send fails instead.
    const ssize_t sent = sendmsg(socket, &message, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    return sent == static_cast<ssize_t>(size);
  }
}

ssize_t ReceivePacket(int socket, void* data, size_t size, int* descriptor) {
  if (descriptor) *descriptor = -1;
  iovec part{data, size};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  // Room for more than one descriptor, so that extra ones are seen and closed.
  constexpr int kMostDescriptors = 4;
  alignas(cmsghdr) char control[CMSG_SPACE(kMostDescriptors * sizeof(int))];
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  ssize_t received;
  do {
    received = recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
  } while (received < 0 && errno == EINTR);
  if (received < 0) return -1;
  for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
    if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) continue;
    // cmsg_len counts the header too, so that comes off first: with a 16-byte header and 4-byte
    // ints, a length of 24 gives 2 descriptors.
    const size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (size_t i = 0; i < count; ++i) {
      int fd;
      memcpy(&fd, CMSG_DATA(header) + i * sizeof(int), sizeof fd);
      if (descriptor && *descriptor < 0) {
        *descriptor = fd;
      } else {
        close(fd);
      }
    }
  }
  // A cut packet or control block is refused whole, so a descriptor already taken is closed here,
  // or it would leak.
  if (message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) {
    if (descriptor && *descriptor >= 0) close(*descriptor);
    if (descriptor) *descriptor = -1;
    return -1;
  }
  return received;
}
