#include "uStudioServer.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "common/uErrors.h"
#include "uHttpRange.h"
#include "uHttpRequestHead.h"
#include "uStudioHost.h"

namespace qx::tool {

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kSendPiece = 1 << 20;      // bytes of a file sent per turn of the loop
constexpr size_t kMaxDrained = 64 * 1024;  // bytes read and dropped after a refusal before closing
constexpr size_t kMostConnections = 256;

enum class EPhase { ReadingHead, Sending, Draining, Closed };

struct TConnection {
  int Fd = -1;
  EPhase Phase = EPhase::ReadingHead;
  std::string In;  // the bytes of the next request's head, at most kMaxRequestHead
  std::string Out;  // status line, headers and any text body still to send
  size_t OutAt = 0;
  int File = -1;  // the file sent after Out, or -1
  off_t FileAt = 0;
  off_t FileEnd = 0;
  bool CloseAfter = false;
  size_t Drained = 0;
  Clock::time_point Deadline;
};

const char* ReasonPhrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Content Too Large";
    case 414: return "URI Too Long";
    case 416: return "Range Not Satisfiable";
    case 421: return "Misdirected Request";
    case 431: return "Request Header Fields Too Large";
    default: return "Internal Server Error";
  }
}

struct TReply {
  int Status = 200;
  std::string ContentType = "text/plain; charset=utf-8";
  std::string Body;          // a text answer, or empty when a file is sent
  std::string ExtraHeaders;  // whole lines, each ending in "\r\n"
  uint64_t Length = 0;       // Content-Length
};

std::string HeadOf(const TReply& reply, bool closeAfter) {
  std::string head = "HTTP/1.1 " + std::to_string(reply.Status) + " " + ReasonPhrase(reply.Status) + "\r\n";
  head += "Content-Type: " + reply.ContentType + "\r\n";
  head += "Content-Length: " + std::to_string(reply.Length) + "\r\n";
  head += "Cache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\n";
  head += reply.ExtraHeaders;
  if (closeAfter) head += "Connection: close\r\n";
  return head + "\r\n";
}

void CloseFile(TConnection& connection) {
  if (connection.File >= 0) close(connection.File);
  connection.File = -1;
}

void Close(TConnection& connection) {
  CloseFile(connection);
  if (connection.Fd >= 0) close(connection.Fd);
  connection.Fd = -1;
  connection.Phase = EPhase::Closed;
}

void StartSending(TConnection& connection, const TReply& reply, bool withBody) {
  connection.Out = HeadOf(reply, connection.CloseAfter);
  if (withBody) connection.Out += reply.Body;
  connection.OutAt = 0;
  connection.Phase = EPhase::Sending;
  connection.Deadline = Clock::now() + std::chrono::seconds(kStallSeconds);
}

TReply TextReply(int status, std::string body, std::string contentType = "text/plain; charset=utf-8") {
  TReply reply;
  reply.Status = status;
  reply.Length = body.size();
  reply.Body = std::move(body);
  reply.ContentType = std::move(contentType);
  return reply;
}

// Opens the answer's file and works out the part the Range header asks
// for; a file that cannot be opened (gone, or not a plain file) is 404.
TReply FileReply(TConnection& connection, const TStudioAnswer& answer, const TRequestHead& head) {
  const int file = open(answer.File.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat status {};
  if (file < 0 || fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) {
    if (file >= 0) close(file);
    return TextReply(404, "Not found\n");
  }
  const uint64_t size = static_cast<uint64_t>(status.st_size);
  const std::optional<std::string> rangeHeader = head.Header("range");
  const TByteRange range =
      RangeOf(rangeHeader ? std::optional<std::string_view>(*rangeHeader) : std::nullopt, size);
  TReply reply;
  reply.ContentType = answer.ContentType;
  reply.ExtraHeaders = "Accept-Ranges: bytes\r\n";
  if (range.Kind == TByteRange::EKind::Unsatisfiable) {
    close(file);
    reply = TextReply(416, "The range lies outside the file\n");
    reply.ExtraHeaders = "Content-Range: bytes */" + std::to_string(size) + "\r\n";
    return reply;
  }
  uint64_t first = 0;
  uint64_t last = size == 0 ? 0 : size - 1;
  if (range.Kind == TByteRange::EKind::Part) {
    first = range.First;
    last = range.Last;
    reply.Status = 206;
    reply.ExtraHeaders += "Content-Range: bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" +
                          std::to_string(size) + "\r\n";
  }
  reply.Length = size == 0 ? 0 : last - first + 1;
  connection.File = file;
  connection.FileAt = static_cast<off_t>(first);
  connection.FileEnd = static_cast<off_t>(first + reply.Length);
  return reply;
}

bool HasBody(const TRequestHead& head) {
  if (head.Header("transfer-encoding")) return true;
  const std::optional<std::string> length = head.Header("content-length");
  return length && *length != "0";
}

bool KeepsAlive(const TRequestHead& head) {
  if (head.MinorVersion == 0) return false;
  std::string connection = head.Header("connection").value_or("");
  std::transform(connection.begin(), connection.end(), connection.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return connection.find("close") == std::string::npos;
}

TReply ReplyTo(TConnection& connection, const TRequestHead& head, uint16_t port, const TStudioFiles& files) {
  const std::optional<std::string> host = head.HeaderCount("host") == 1 ? head.Header("host") : std::nullopt;
  if (!AddressedToStudio(host ? std::optional<std::string_view>(*host) : std::nullopt, port)) {
    connection.CloseAfter = true;
    return TextReply(421, "This server answers only requests addressed to 127.0.0.1:" + std::to_string(port) + "\n");
  }
  if (HasBody(head)) {
    connection.CloseAfter = true;
    return TextReply(413, "The studio takes no request bodies\n");
  }
  connection.CloseAfter = !KeepsAlive(head);
  const TStudioAnswer answer = AnswerRequest(files, head.Method, head.Target);
  if (answer.Status == 200 && answer.Body.empty()) return FileReply(connection, answer, head);
  TReply reply = TextReply(answer.Status, answer.Body, answer.ContentType);
  if (answer.Status == 405) reply.ExtraHeaders = "Allow: GET, HEAD\r\n";
  return reply;
}

// Answers the head at the start of In, when it is all there.
void AnswerWhatCameIn(TConnection& connection, uint16_t port, const TStudioFiles& files) {
  const THeadReading reading = ReadRequestHead(connection.In);
  if (reading.State == THeadReading::EState::Incomplete) return;
  if (reading.State == THeadReading::EState::Refused) {
    connection.CloseAfter = true;
    connection.In.clear();
    StartSending(connection, TextReply(reading.Status, reading.Reason + "\n"), true);
    return;
  }
  connection.In.erase(0, reading.Length);
  const TReply reply = ReplyTo(connection, reading.Head, port, files);
  const bool head = reading.Head.Method == "HEAD";
  if (head) CloseFile(connection);
  StartSending(connection, reply, !head);
}

void ReadSome(TConnection& connection, uint16_t port, const TStudioFiles& files) {
  char buffer[16 * 1024];
  // A head is read to one byte past its bound at most: enough to see it is too long.
  const size_t headRoom = kMaxRequestHead + 1 - connection.In.size();
  const size_t room = connection.Phase == EPhase::Draining ? sizeof buffer : std::min(sizeof buffer, headRoom);
  const ssize_t got = recv(connection.Fd, buffer, room, 0);
  if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
    Close(connection);
    return;
  }
  if (got < 0) return;
  if (connection.Phase == EPhase::Draining) {
    connection.Drained += static_cast<size_t>(got);
    if (connection.Drained > kMaxDrained) Close(connection);
    return;
  }
  connection.In.append(buffer, static_cast<size_t>(got));
  AnswerWhatCameIn(connection, port, files);
}

// After an answer: close, or wait for the next request (which may already
// be in In).
void Finished(TConnection& connection, uint16_t port, const TStudioFiles& files) {
  CloseFile(connection);
  connection.Out.clear();
  connection.OutAt = 0;
  if (connection.CloseAfter) {
    // Read and drop what the client still sends for a moment, so that its
    // unread bytes do not reset the connection before it has the answer.
    shutdown(connection.Fd, SHUT_WR);
    connection.Phase = EPhase::Draining;
    connection.Deadline = Clock::now() + std::chrono::seconds(1);
    return;
  }
  connection.Phase = EPhase::ReadingHead;
  connection.Deadline = Clock::now() + std::chrono::seconds(kHeadSeconds);
  AnswerWhatCameIn(connection, port, files);
}

bool WouldBlock() { return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR; }

void SendSome(TConnection& connection, uint16_t port, const TStudioFiles& files) {
  if (connection.OutAt < connection.Out.size()) {
    const ssize_t sent = send(connection.Fd, connection.Out.data() + connection.OutAt,
                              connection.Out.size() - connection.OutAt, MSG_NOSIGNAL);
    if (sent < 0) {
      if (!WouldBlock()) Close(connection);
      return;
    }
    connection.OutAt += static_cast<size_t>(sent);
  } else if (connection.File >= 0 && connection.FileAt < connection.FileEnd) {
    const size_t piece = std::min(kSendPiece, static_cast<size_t>(connection.FileEnd - connection.FileAt));
    const ssize_t sent = sendfile(connection.Fd, connection.File, &connection.FileAt, piece);
    if (sent < 0) {
      if (!WouldBlock()) Close(connection);
      return;
    }
    if (sent == 0) {  // the file shrank under us: the answer cannot be completed
      Close(connection);
      return;
    }
  }
  connection.Deadline = Clock::now() + std::chrono::seconds(kStallSeconds);
  const bool fileDone = connection.File < 0 || connection.FileAt >= connection.FileEnd;
  if (connection.OutAt == connection.Out.size() && fileDone) Finished(connection, port, files);
}

// A full table makes room by dropping the connection nearest its deadline.
void MakeRoom(std::vector<TConnection>& connections) {
  if (connections.size() < kMostConnections) return;
  auto first = std::min_element(connections.begin(), connections.end(),
                                [](const TConnection& a, const TConnection& b) { return a.Deadline < b.Deadline; });
  Close(*first);
  connections.erase(first);
}

void AcceptAll(int listenFd, std::vector<TConnection>& connections) {
  while (true) {
    MakeRoom(connections);
    const int fd = accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      // Out of descriptors: drop the oldest connection and try again next turn.
      if ((errno == EMFILE || errno == ENFILE) && !connections.empty()) {
        Close(connections.front());
        connections.erase(connections.begin());
      }
      return;
    }
    TConnection connection;
    connection.Fd = fd;
    connection.Deadline = Clock::now() + std::chrono::seconds(kHeadSeconds);
    connections.push_back(std::move(connection));
  }
}

int PollTimeout(const std::vector<TConnection>& connections) {
  if (connections.empty()) return -1;
  const auto next = std::min_element(connections.begin(), connections.end(), [](const auto& a, const auto& b) {
                      return a.Deadline < b.Deadline;
                    })->Deadline;
  const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
  return static_cast<int>(std::clamp<int64_t>(wait + 1, 0, 60000));
}

void Serve(TConnection& connection, short events, uint16_t port, const TStudioFiles& files) {
  if (events & POLLNVAL) {
    Close(connection);
    return;
  }
  if (connection.Phase == EPhase::Sending) {
    if (events & (POLLOUT | POLLERR | POLLHUP)) SendSome(connection, port, files);
  } else if (events & (POLLIN | POLLERR | POLLHUP)) {
    ReadSome(connection, port, files);
  }
}

}  // namespace

int ListenOnLoopback(uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // SO_REUSEADDR lets a restarted studio take its port back while closed
  // connections linger; on Linux it never lets two servers listen on one
  // port (SO_REUSEPORT would, and is not set).
  const int yes = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(fd, 128) != 0) {
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

uint16_t PortOf(int listenFd) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (getsockname(listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  return ntohs(address.sin_port);
}

void ServeStudio(int listenFd, uint16_t port, const TStudioFiles& files, int stopFd) {
  std::vector<TConnection> connections;
  std::vector<pollfd> watched;
  while (true) {
    watched.assign({{stopFd, POLLIN, 0}, {listenFd, POLLIN, 0}});
    for (const TConnection& connection : connections) {
      watched.push_back({connection.Fd, static_cast<short>(connection.Phase == EPhase::Sending ? POLLOUT : POLLIN), 0});
    }
    if (poll(watched.data(), watched.size(), PollTimeout(connections)) < 0 && errno != EINTR) {
      throw EQxError(std::string("the server's poll failed: ") + std::strerror(errno));
    }
    if (watched[0].revents) break;
    for (size_t i = 0; i < connections.size(); ++i) {
      if (watched[i + 2].revents) Serve(connections[i], watched[i + 2].revents, port, files);
    }
    const auto now = Clock::now();
    for (TConnection& connection : connections) {
      if (connection.Phase != EPhase::Closed && connection.Deadline <= now) Close(connection);
    }
    std::erase_if(connections, [](const TConnection& connection) { return connection.Phase == EPhase::Closed; });
    if (watched[1].revents & POLLIN) AcceptAll(listenFd, connections);
  }
  for (TConnection& connection : connections) Close(connection);
}

}  // namespace qx::tool
