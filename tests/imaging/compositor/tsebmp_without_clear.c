/* A compositing library that lacks _bmp_clear: the compositor must refuse
   to bind it. */
#include <stddef.h>

/* Keeps the functions findable by name at run time even when the build hides symbols by default. */
#define EXPORT __attribute__((visibility("default")))

EXPORT void* _bmp_create(int width, int height, int kind, int flags) {
  (void)width, (void)height, (void)kind, (void)flags;
  /* No surface is needed: the test expects binding to fail, so these bodies exist just to supply
     the other names. */
  return NULL;
}
EXPORT void _bmp_destroy(void* surface) { (void)surface; }
EXPORT void _bmp_compose(void* dest, const void* source, int x, int y, int flags) {
  (void)dest, (void)source, (void)x, (void)y, (void)flags;
}
EXPORT void _bmp_map_polygon(void* dest, int reserved1, void* coverage, const void* texture, int reserved2,
                             const float* vertices, int count, int flags) {
  (void)dest, (void)reserved1, (void)coverage, (void)texture, (void)reserved2, (void)vertices, (void)count, (void)flags;
}
