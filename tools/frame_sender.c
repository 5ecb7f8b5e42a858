/* A frame sender for the live-capture benchmarks and tests: several threads,
 * each with its own raw packet socket on one interface, send small Ethernet
 * frames with sendmmsg at a given rate (or as fast as they can), from many
 * stations, and say what they sent.
 *
 *   frame_sender IF RATE SECONDS [THREADS [STATIONS [SIZE]]]
 *   frame_sender IF burst:COUNT [THREADS [STATIONS [SIZE]]]
 *
 * RATE is frames per second for all threads together, 0 for as fast as
 * possible; SECONDS may have a fraction. burst:COUNT sends exactly COUNT
 * frames as fast as possible. THREADS defaults to 4, STATIONS to 100, SIZE
 * (bytes without the frame check sequence, 60 to 1514) to 60. The frames are
 * IPv4 datagrams from 02:54:00:00:hi:lo (10.84.hi.lo) to 02:54:FF:FF:FF:FE,
 * a station no host answers for. The last line on standard output is
 *   sent=N seconds=S rate=R failed=F
 * frames sent, the seconds the sending took, frames per second, and frames
 * the kernel refused (counted, not sent again; a burst sends them again, so
 * it sends exactly COUNT). Exit code 0, or 1 when the
 * socket can't be opened (needs root or CAP_NET_RAW), 2 for bad arguments. */
#define _GNU_SOURCE
#include <arpa/inet.h>
#include <errno.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <pthread.h>
#include <sched.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#define MAX_THREADS 64
#define MAX_STATIONS 65536
#define BATCH 256

struct Sender {
  pthread_t thread;
  int socket;
  int index;
  unsigned long long quota; /* burst: frames this thread sends */
  double rate;              /* frames per second of this thread, 0: no pacing */
  unsigned long long sent;
  unsigned long long failed;
};

static struct Sender senders[MAX_THREADS];
static int thread_count = 4;
static int station_count = 100;
static int frame_size = 60;
static double run_seconds = 5.0;
static int burst = 0;
static unsigned char* frames; /* station_count frames of frame_size bytes */
static int if_index;
static pthread_barrier_t start_line;
static struct timespec started;

static double Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

static double Since(const struct timespec* t) {
  return Now() - ((double)t->tv_sec + (double)t->tv_nsec * 1e-9);
}

static uint16_t Checksum(const unsigned char* p, int length) {
  uint32_t sum = 0;
  for (int i = 0; i + 1 < length; i += 2) sum += (uint32_t)(p[i] << 8 | p[i + 1]);
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return (uint16_t)~sum;
}

static void BuildFrames(void) {
  frames = calloc((size_t)station_count, (size_t)frame_size);
  if (frames == NULL) exit(1);
  for (int s = 0; s < station_count; ++s) {
    unsigned char* f = frames + (size_t)s * (size_t)frame_size;
    const unsigned char to[6] = {0x02, 0x54, 0xFF, 0xFF, 0xFF, 0xFE};
    const unsigned char from[6] = {
        0x02, 0x54, 0x00, 0x00, (unsigned char)(s >> 8), (unsigned char)s};
    memcpy(f, to, 6);
    memcpy(f + 6, from, 6);
    f[12] = 0x08;
    f[13] = 0x00;
    unsigned char* ip = f + 14;
    int ip_length = frame_size - 14 < 46 ? 46 : frame_size - 14;
    ip[0] = 0x45;
    ip[2] = (unsigned char)(ip_length >> 8);
    ip[3] = (unsigned char)ip_length;
    ip[8] = 64;
    ip[9] = 17; /* UDP, never delivered: the station isn't this host */
    ip[12] = 10;
    ip[13] = 84;
    ip[14] = (unsigned char)(s >> 8);
    ip[15] = (unsigned char)s;
    ip[16] = 10;
    ip[17] = 84;
    ip[18] = 255;
    ip[19] = 254;
    uint16_t sum = Checksum(ip, 20);
    ip[10] = (unsigned char)(sum >> 8);
    ip[11] = (unsigned char)sum;
  }
}

static int OpenSocket(void) {
  int s = socket(AF_PACKET, SOCK_RAW, 0);
  if (s < 0) return -1;
  int one = 1;
  /* Straight to the device: the frames need no queueing discipline. */
  setsockopt(s, SOL_PACKET, PACKET_QDISC_BYPASS, &one, sizeof one);
  int buffer = 4 << 20;
  setsockopt(s, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
  struct sockaddr_ll at;
  memset(&at, 0, sizeof at);
  at.sll_family = AF_PACKET;
  at.sll_protocol = 0; /* sends only */
  at.sll_ifindex = if_index;
  if (bind(s, (struct sockaddr*)&at, sizeof at) != 0) {
    close(s);
    return -1;
  }
  return s;
}

static void* RunSender(void* argument) {
  struct Sender* me = argument;
  struct mmsghdr messages[BATCH];
  struct iovec parts[BATCH];
  memset(messages, 0, sizeof messages);
  int station = (me->index * 7919) % station_count;
  pthread_barrier_wait(&start_line);
  double begin = Now();
  double end = begin + run_seconds;
  /* Paced: about a millisecond's share per call, so the rate is even. */
  int paced_batch = BATCH;
  if (me->rate > 0) {
    paced_batch = (int)(me->rate / 1000.0);
    if (paced_batch < 1) paced_batch = 1;
    if (paced_batch > BATCH) paced_batch = BATCH;
  }
  for (;;) {
    int want = paced_batch;
    double now = Now();
    if (burst) {
      unsigned long long left = me->quota - me->sent;
      if (left == 0) break;
      if (left < (unsigned long long)want) want = (int)left;
    } else {
      if (now >= end) break;
      if (me->rate > 0) {
        double due = me->rate * (now - begin) - (double)(me->sent + me->failed);
        if (due < 1.0) {
          double wait = (1.0 - due) / me->rate;
          if (wait > 0.001) wait = 0.001;
          struct timespec pause = {0, (long)(wait * 1e9)};
          nanosleep(&pause, NULL);
          continue;
        }
        if (due < want) want = (int)due;
      }
    }
    int first = station;
    for (int i = 0; i < want; ++i) {
      parts[i].iov_base = frames + (size_t)station * (size_t)frame_size;
      parts[i].iov_len = (size_t)frame_size;
      messages[i].msg_hdr.msg_iov = &parts[i];
      messages[i].msg_hdr.msg_iovlen = 1;
      if (++station == station_count) station = 0;
    }
    int done = sendmmsg(me->socket, messages, (unsigned)want, 0);
    /* Frames not sent: their stations come next again, so each station's
     * share stays exact. */
    station = (first + (done > 0 ? done : 0)) % station_count;
    if (done < 0) {
      if (errno == EINTR) continue;
      /* ENOBUFS and the like: the kernel had no room for the frames. A burst
       * sends them again; a paced run goes on with its schedule. */
      if (burst) {
        sched_yield();
      } else {
        me->failed += (unsigned long long)want;
      }
      continue;
    }
    me->sent += (unsigned long long)done;
    if (done < want && !burst) me->failed += (unsigned long long)(want - done);
  }
  return NULL;
}

static int Usage(void) {
  fprintf(stderr,
          "usage: frame_sender IF RATE SECONDS [THREADS [STATIONS [SIZE]]]\n"
          "       frame_sender IF burst:COUNT [THREADS [STATIONS [SIZE]]]\n");
  return 2;
}

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  if_index = (int)if_nametoindex(argv[1]);
  if (if_index == 0) {
    fprintf(stderr, "frame_sender: no interface %s\n", argv[1]);
    return 2;
  }
  double rate = 0;
  unsigned long long count = 0;
  int at = 3;
  if (strncmp(argv[2], "burst:", 6) == 0) {
    burst = 1;
    count = strtoull(argv[2] + 6, NULL, 10);
    if (count == 0) return Usage();
  } else {
    if (argc < 4) return Usage();
    rate = atof(argv[2]);
    run_seconds = atof(argv[3]);
    if (rate < 0 || run_seconds <= 0) return Usage();
    at = 4;
  }
  if (argc > at) thread_count = atoi(argv[at]);
  if (argc > at + 1) station_count = atoi(argv[at + 1]);
  if (argc > at + 2) frame_size = atoi(argv[at + 2]);
  if (thread_count < 1 || thread_count > MAX_THREADS || station_count < 1 ||
      station_count > MAX_STATIONS || frame_size < 60 || frame_size > 1514) {
    return Usage();
  }
  BuildFrames();
  pthread_barrier_init(&start_line, NULL, (unsigned)thread_count + 1);
  for (int i = 0; i < thread_count; ++i) {
    struct Sender* s = &senders[i];
    s->index = i;
    s->rate = rate / thread_count;
    s->quota = count / (unsigned long long)thread_count +
               ((unsigned long long)i < count % (unsigned long long)thread_count ? 1 : 0);
    s->socket = OpenSocket();
    if (s->socket < 0) {
      fprintf(stderr, "frame_sender: socket on %s: %s\n", argv[1], strerror(errno));
      return 1;
    }
    pthread_create(&s->thread, NULL, RunSender, s);
  }
  clock_gettime(CLOCK_MONOTONIC, &started);
  pthread_barrier_wait(&start_line);
  unsigned long long sent = 0, failed = 0;
  for (int i = 0; i < thread_count; ++i) {
    pthread_join(senders[i].thread, NULL);
    sent += senders[i].sent;
    failed += senders[i].failed;
    close(senders[i].socket);
  }
  double seconds = Since(&started);
  printf("sent=%llu seconds=%.3f rate=%.0f failed=%llu\n", sent, seconds,
         seconds > 0 ? (double)sent / seconds : 0.0, failed);
  free(frames);
  return 0;
}
