/* The ceiling of the server's design: one detached thread per connection that reads the
 * request with one receive, sends one fixed answer (a file loaded at start) and closes. */
#define _GNU_SOURCE
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

/* The whole answer, header then file bytes, built once by load_answer before the accept loop
   starts and only read afterwards by the serving threads. */
static char *answer;
static size_t answer_len;

/* The descriptor arrives cast into the pointer argument. One receive of up to 16 KiB stands for
   the whole request whatever it holds; an empty or failed receive gets no answer. */
static void *serve(void *arg) {
  int fd = (int)(long)arg;
  char buf[16384];
  if (recv(fd, buf, sizeof buf, 0) > 0) {
    size_t done = 0;
    /* send may take only part of the answer, so the loop resumes at done; a failed send stops
       early and the connection just closes. */
    while (done < answer_len) {
      ssize_t n = send(fd, answer + done, answer_len - done, MSG_NOSIGNAL);
      if (n <= 0) break;
      done += (size_t)n;
    }
  }
  close(fd);
  return NULL;
}

static void load_answer(const char *file) {
  FILE *f = fopen(file, "rb");
  if (!f) { perror(file); exit(1); }
  struct stat st;
  fstat(fileno(f), &st);
  char header[256];
  int h = snprintf(header, sizeof header,
                   "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: %ld\r\n"
                   "Content:\r\n\r\n", (long)st.st_size);
  /* A header of h bytes and a file of 5000 bytes make an answer of h + 5000 bytes. */
  answer_len = (size_t)h + (size_t)st.st_size;
  answer = malloc(answer_len);
  memcpy(answer, header, (size_t)h);
  if (fread(answer + h, 1, (size_t)st.st_size, f) != (size_t)st.st_size) exit(1);
  fclose(f);
}

int main(int argc, char **argv) {
  if (argc != 3) { fprintf(stderr, "usage: %s PORT FILE\n", argv[0]); return 2; }
  /* A client that closes early would otherwise end the whole process while a thread sends to it. */
  signal(SIGPIPE, SIG_IGN);
  load_answer(argv[2]);
  int ls = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  setsockopt(ls, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  struct sockaddr_in addr = {.sin_family = AF_INET, .sin_port = htons((unsigned short)atoi(argv[1])),
                             .sin_addr.s_addr = htonl(INADDR_LOOPBACK)};
  if (bind(ls, (struct sockaddr *)&addr, sizeof addr) != 0 || listen(ls, SOMAXCONN) != 0) {
    perror("bind/listen");
    return 1;
  }
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  /* Detached threads are never joined; each one's resources go when serve returns. */
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  for (;;) {
    int fd = accept4(ls, NULL, NULL, SOCK_CLOEXEC);
    if (fd < 0) continue;
    pthread_t t;
    /* When no thread can be made, the connection is closed unanswered and the loop accepts the
       next. */
    if (pthread_create(&t, &attr, serve, (void *)(long)fd) != 0) close(fd);
  }
}
