/* Loaded with LD_PRELOAD: as the process exits, copies /proc/self/maps to
 * the file DMPSETUP_MAPS_FILE names, so a test sees every shared object the
 * run mapped, those it opened late included. */
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

__attribute__((destructor)) static void WriteMaps(void) {
  const char* file = getenv("DMPSETUP_MAPS_FILE");
  if (!file) return;
  const int from = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  const int to = open(file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  char buffer[4096];
  ssize_t got;
  while (from >= 0 && to >= 0 && (got = read(from, buffer, sizeof buffer)) > 0)
    if (write(to, buffer, (size_t)got) != got) break;
  if (from >= 0) close(from);
  if (to >= 0) close(to);
}
