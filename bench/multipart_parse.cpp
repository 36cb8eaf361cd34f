// The multipart parser on bodies of many one-line text parts, as a form of many fields posts
// them: the parse time per MiB of a 256 KiB body and of a 4 MiB one (the best of several runs
// each), and, given a port, the time the server on 127.0.0.1 takes to answer the 4 MiB body
// posted to its main page (the median of five requests). Prints the three figures on one
// line: milliseconds per MiB for 256 KiB, for 4 MiB, and seconds for the request.
// With "collide" instead: the parse time in milliseconds of 30,000 file parts and of 30,000
// text parts looked up by name, once with ordinary names and once with names of one string
// hash value (the best of several runs each, alternating), on one line.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "colliding_names.h"
#include "web_extension/app/multipart.h"
#include "web_extension/app/pub_request.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kSmall = 256 * 1024;
constexpr std::size_t kLarge = 4 * 1024 * 1024;

// Parts of the shape "--B CR LF header CR LF CR LF value CR LF" until the body is size bytes.
std::string ManyPartBody(std::size_t size) {
  const std::string boundary = "--------------------------bench4f1c2a9e";
  std::string body;
  for (int i = 0; body.size() < size; ++i) {
    body += boundary + "\r\nContent-Disposition: form-data; name=\"field" + std::to_string(i) +
            "\"\r\n\r\nvalue of field " + std::to_string(i) + "\r\n";
  }
  return body + boundary + "--\r\n";
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// One parse of body, in milliseconds per MiB of it.
double ParseMsPerMiB(const std::string& body) {
  web_extension::TPub_Request request;
  Clock::time_point start = Clock::now();
  web_extension::multipart::ParseMultipart(request, body, std::string());  // no file is saved
  double seconds = Seconds(Clock::now() - start);
  if (request.Fields.Count() < 100) std::abort();  // the parse must have read the parts
  return seconds * 1000.0 / (static_cast<double>(body.size()) / (1024.0 * 1024.0));
}

struct ParseFigures {
  double smallMs = 1e9;
  double largeMs = 1e9;
};

// The best time per MiB of each body. The two alternate, so that a spell of a busy machine
// or a slower clock falls on both alike, and the small one is parsed as many bytes in all.
ParseFigures BestParseTimes(const std::string& small, const std::string& large, int rounds) {
  ParseFigures best;
  const std::size_t smallPerRound = std::max<std::size_t>(1, large.size() / small.size());
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t i = 0; i < smallPerRound; ++i)
      best.smallMs = std::min(best.smallMs, ParseMsPerMiB(small));
    best.largeMs = std::min(best.largeMs, ParseMsPerMiB(large));
  }
  return best;
}

// Posts the body to the main page and reads until the server closes; the seconds it took,
// or -1 when the exchange failed.
double RequestSeconds(int port, const std::string& body) {
  std::string request = "POST / HTTP/1.0\r\nContent-Type: multipart/form-data\r\nContent-Length: " +
                        std::to_string(body.size()) + "\r\n\r\n" + body;
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  timeval limit{30, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  Clock::time_point start = Clock::now();
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  for (std::size_t sent = 0; ok && sent < request.size();) {
    ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    ok = n > 0;
    if (ok) sent += static_cast<std::size_t>(n);
  }
  std::size_t received = 0;
  char buf[65536];
  for (ssize_t n; ok && (n = ::recv(fd, buf, sizeof buf, 0)) != 0;) {
    ok = n > 0;
    if (ok) received += static_cast<std::size_t>(n);
  }
  double seconds = Seconds(Clock::now() - start);
  ::close(fd);
  return ok && received > 0 ? seconds : -1;
}

double MedianRequestSeconds(int port, const std::string& body) {
  std::vector<double> times;
  for (int i = 0; i < 5; ++i) {
    double t = RequestSeconds(port, body);
    if (t < 0) return -1;
    times.push_back(t);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Parts named by names: file parts, then text parts after one whose name stands apart from
// its header, which has the parser look the later names up by name.
std::string NamedPartsBody(const std::vector<std::string>& names) {
  const std::string boundary = "--------------------------bench4f1c2a9e";
  const std::string header = boundary + "\r\nContent-Disposition: form-data; name=";
  std::string body;
  for (const std::string& name : names)
    body +=
        header + "\"" + name + "\"; filename=\"f.txt\"\r\nContent-Type: text/plain\r\n\r\nx\r\n";
  body += header + " \"lead\"\r\n\r\nx\r\n";
  for (const std::string& name : names) body += header + "\"" + name + "\"\r\n\r\nvalue\r\n";
  return body + boundary + "--\r\n";
}

double ParseMs(const std::string& body, std::size_t fields) {
  web_extension::TPub_Request request;
  Clock::time_point start = Clock::now();
  web_extension::multipart::ParseMultipart(request, body, std::string());  // no file is saved
  double ms = Seconds(Clock::now() - start) * 1000.0;
  if (static_cast<std::size_t>(request.Fields.Count()) != fields) std::abort();
  return ms;
}

int CollidingNames() {
  const std::size_t count = 30000;
  const std::string ordinary = NamedPartsBody(colliding_names::Ordinary(count));
  const std::string colliding = NamedPartsBody(colliding_names::Colliding(count));
  double ordinaryMs = 1e9, collidingMs = 1e9;
  for (int round = 0; round < 10; ++round) {
    ordinaryMs = std::min(ordinaryMs, ParseMs(ordinary, count));
    collidingMs = std::min(collidingMs, ParseMs(colliding, count));
  }
  std::printf("%.2f %.2f\n", ordinaryMs, collidingMs);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "collide") return CollidingNames();
  if (argc > 2) {
    std::fprintf(stderr, "usage: %s [PORT | collide]\n", argv[0]);
    return 2;
  }
  const std::string small = ManyPartBody(kSmall);
  const std::string large = ManyPartBody(kLarge);
  ParseFigures parse = BestParseTimes(small, large, 20);
  double request = argc == 2 ? MedianRequestSeconds(std::atoi(argv[1]), large) : -1;
  std::printf("%.2f %.2f %.3f\n", parse.smallMs, parse.largeMs, request);
  return request < 0 && argc == 2 ? 1 : 0;
}
