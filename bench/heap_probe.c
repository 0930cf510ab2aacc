// What the agent's heap holds, which /proc cannot tell: the soak loads this library
// into the agent (LD_PRELOAD) with MIRVANE_HEAP_PROBE naming a file, and a thread of
// its own rewrites that file once a second with glibc's own account of the heap,
// summed over every arena:
//
//   <bytes in use> <bytes kept free> <bytes taken from the system>
//
// In use is what the program has allocated and not freed (small chunks plus those
// mapped on their own); kept free is what the allocator holds for later without
// returning it. The program itself reads no such switch and is the shipped binary.
// Only a program named Mirvane takes the probe: a wrapper that starts the agent (setpriv)
// passes it on. The probe's thread is named "heap-probe" so that the soak leaves it out
// of the agent's thread count; the variables are taken out of the agent's environment
// at once, so no child it starts loads the probe too.
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int out = -1;

static void *report(void *unused) {
  (void)unused;
  for (;;) {
    struct mallinfo2 heap = mallinfo2();
    char line[96];
    // Fixed width, so that a shorter line never leaves the end of a longer one behind.
    int n = snprintf(line, sizeof line, "%20zu %20zu %20zu\n", heap.uordblks + heap.hblkhd, heap.fordblks,
                     heap.arena + heap.hblkhd);
    if (n > 0 && pwrite(out, line, (size_t)n, 0) != n) return NULL;
    sleep(1);
  }
}

__attribute__((constructor)) static void startProbe(void) {
  const char *file = getenv("MIRVANE_HEAP_PROBE");
  if (file == NULL || strcmp(program_invocation_short_name, "Mirvane") != 0) return;
  out = open(file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  unsetenv("MIRVANE_HEAP_PROBE");
  unsetenv("LD_PRELOAD");
  if (out < 0) return;
  pthread_t thread;
  if (pthread_create(&thread, NULL, report, NULL) != 0) return;
  pthread_setname_np(thread, "heap-probe");
  pthread_detach(thread);
}
