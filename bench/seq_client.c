/* Requests in sequence on one connection at a time, for a bounded time: connect, send
 * "GET <path> HTTP/1.0", read until the server closes. Prints the answered requests per
 * second and the failures. Unlike wrk it takes any answer, also one without a status line
 * (the output of php-cgi goes out unchanged). */
#define _GNU_SOURCE
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

static double now(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

/* One request; the count of answer bytes, or -1 when the connection failed. */
static long one_request(const struct sockaddr_in *addr, const char *request, size_t len) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  struct timeval limit = {.tv_sec = 10};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  long total = -1;
  if (connect(fd, (const struct sockaddr *)addr, sizeof *addr) == 0 &&
      send(fd, request, len, MSG_NOSIGNAL) == (ssize_t)len) {
    char buf[65536];
    ssize_t n;
    total = 0;
    while ((n = recv(fd, buf, sizeof buf, 0)) > 0) total += n;
    if (n < 0) total = -1;
  }
  close(fd);
  return total;
}

int main(int argc, char **argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: %s PORT PATH SECONDS\n", argv[0]);
    return 2;
  }
  struct sockaddr_in addr = {.sin_family = AF_INET,
                             .sin_port = htons((unsigned short)atoi(argv[1])),
                             .sin_addr.s_addr = htonl(INADDR_LOOPBACK)};
  char request[2048];
  int len = snprintf(request, sizeof request, "GET %s HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n", argv[2]);
  if (len < 0 || (size_t)len >= sizeof request) return 2;
  double seconds = atof(argv[3]);
  long answered = 0, failed = 0;
  double start = now(), elapsed = 0;
  while (elapsed < seconds && answered + failed < 10000000) {
    if (one_request(&addr, request, (size_t)len) > 0) answered++; else failed++;
    elapsed = now() - start;
  }
  printf("%.2f %ld\n", elapsed > 0 ? (double)answered / elapsed : 0.0, failed);
  return 0;
}
