#include "fastcgi_client.h"

#include <errno.h>
#include <poll.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace tunora_test {
namespace {

// The record types and the responder role of FastCGI 1.0.
enum : unsigned char {
  kBeginRequest = 1,
  kEndRequest = 3,
  kParams = 4,
  kStdin = 5,
  kStdout = 6,
  kStderr = 7,
};
constexpr unsigned kResponder = 1;
constexpr unsigned kRequestId = 1;
constexpr size_t kMaxContent = 65535;

class Connection {
 public:
  Connection(const std::string& path, int timeoutMs) : timeoutMs_(timeoutMs) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) throw std::runtime_error("socket path too long: " + path);
    memcpy(address.sun_path, path.c_str(), path.size() + 1);
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0 || connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      std::string why = strerror(errno);
      if (fd_ >= 0) close(fd_);
      throw std::runtime_error("cannot connect to " + path + ": " + why);
    }
  }
  ~Connection() { close(fd_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void Record(unsigned char type, const std::string& content) {
    // An empty content is one empty record: the end of that stream.
    size_t at = 0;
    do {
      size_t length = std::min(content.size() - at, kMaxContent);
      std::string record = {1,
                            static_cast<char>(type),
                            static_cast<char>(kRequestId >> 8),
                            static_cast<char>(kRequestId & 0xFF),
                            static_cast<char>(length >> 8),
                            static_cast<char>(length & 0xFF),
                            0,
                            0};
      record.append(content, at, length);
      Send(record);
      at += length;
    } while (at < content.size());
  }

  // Reads exactly size bytes; false at the end of the connection.
  bool Receive(char* data, size_t size) {
    for (size_t done = 0; done < size;) {
      Wait(POLLIN);
      ssize_t got = read(fd_, data + done, size - done);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      done += static_cast<size_t>(got);
    }
    return true;
  }

 private:
  void Send(const std::string& bytes) {
    for (size_t done = 0; done < bytes.size();) {
      Wait(POLLOUT);
      ssize_t put = send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) throw std::runtime_error(std::string("send to the responder: ") + strerror(errno));
      done += static_cast<size_t>(put);
    }
  }
  void Wait(short events) {
    pollfd ready{fd_, events, 0};
    int n;
    while ((n = poll(&ready, 1, timeoutMs_)) < 0 && errno == EINTR) {
    }
    if (n == 0) throw std::runtime_error("the responder did not answer in time");
  }

  int fd_ = -1;
  int timeoutMs_;
};

void AppendLength(std::string& pairs, size_t length) {
  if (length < 128) {
    pairs += static_cast<char>(length);
    return;
  }
  pairs += static_cast<char>(0x80 | ((length >> 24) & 0x7F));
  pairs += static_cast<char>((length >> 16) & 0xFF);
  pairs += static_cast<char>((length >> 8) & 0xFF);
  pairs += static_cast<char>(length & 0xFF);
}

}  // namespace

FastCgiExchange FastCgiRequest(const std::string& path,
                               const std::vector<std::pair<std::string, std::string>>& params,
                               const std::string& body, int timeoutMs,
                               const std::function<void()>& onFirstOutput) {
  Connection connection(path, timeoutMs);
  // Role, then flags: no keep-alive, the responder closes when done.
  connection.Record(kBeginRequest, std::string{0, static_cast<char>(kResponder), 0, 0, 0, 0, 0, 0});
  std::string pairs;
  for (const auto& [name, value] : params) {
    AppendLength(pairs, name.size());
    AppendLength(pairs, value.size());
    pairs += name;
    pairs += value;
  }
  if (!pairs.empty()) connection.Record(kParams, pairs);
  connection.Record(kParams, "");
  if (!body.empty()) connection.Record(kStdin, body);
  connection.Record(kStdin, "");

  FastCgiExchange exchange;
  for (;;) {
    unsigned char header[8];
    if (!connection.Receive(reinterpret_cast<char*>(header), sizeof header)) break;
    size_t length = (static_cast<size_t>(header[4]) << 8) | header[5];
    std::string content(length + header[6], '\0');
    if (!content.empty() && !connection.Receive(content.data(), content.size())) break;
    content.resize(length);
    if (header[1] == kStdout) {
      if (exchange.output.empty() && onFirstOutput) onFirstOutput();
      exchange.output += content;
    } else if (header[1] == kStderr) {
      exchange.errors += content;
    } else if (header[1] == kEndRequest && content.size() >= 5) {
      exchange.ended = true;
      exchange.appStatus =
          (static_cast<unsigned char>(content[0]) << 24) | (static_cast<unsigned char>(content[1]) << 16) |
          (static_cast<unsigned char>(content[2]) << 8) | static_cast<unsigned char>(content[3]);
      // Without keep-alive the responder closes the connection next: wait
      // for that, so the request is over on its side too.
      char rest;
      while (connection.Receive(&rest, 1)) {
      }
      break;
    }
  }
  return exchange;
}

}  // namespace tunora_test
