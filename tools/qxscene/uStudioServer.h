#pragma once
// The studio's HTTP server: one thread and one poll loop over every
// connection, so that no client, however slow, holds anything another
// one needs. Each request is bounded: its head is read to at most
// kMaxRequestHead bytes within kHeadSeconds, a request with a body is
// refused without reading the body, a client that stops taking an answer
// for kStallSeconds is dropped, and files are sent from the disk in
// pieces (never read whole). Requests not addressed to the server's own
// address are refused with 421.

#include <cstdint>

#include "uStudioRoutes.h"

namespace qx::tool {

inline constexpr int kHeadSeconds = 3;
inline constexpr int kStallSeconds = 10;

// A listening socket on 127.0.0.1:port (0: any free port), or -1 with
// errno set. The port is never shared: a second server on it fails.
int ListenOnLoopback(uint16_t port);
// The port a listening socket was given.
uint16_t PortOf(int listenFd);

// Serves on listenFd (whose port is port) until stopFd becomes readable;
// then every connection is closed at once.
void ServeStudio(int listenFd, uint16_t port, const TStudioFiles& files, int stopFd);

}  // namespace qx::tool
