// Packets over a Unix packet socket that may carry one descriptor each: how
// the program and its picture reader hand each other inputs and pictures.
// The standard library and the system's calls only, for the reader.
#pragma once

#include <sys/types.h>

#include <cstddef>

// Sends the packet, with `descriptor` when it is not -1. False when the
// socket refused it (the other end is gone).
bool SendPacket(int socket, const void* data, size_t size, int descriptor = -1);

// Receives one packet into `data`: its size (0 when the other end closed
// the socket, -1 on an error). A descriptor that came with it is returned
// in `*descriptor` (close-on-exec), else -1; one that came though none was
// asked for is closed. A packet longer than `size` is cut short and reported
// as an error.
ssize_t ReceivePacket(int socket, void* data, size_t size, int* descriptor);
