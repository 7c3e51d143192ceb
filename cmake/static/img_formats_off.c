/* SDL_image's entry points for the TIFF, JPEG and WebP formats in the handheld's static
 * build, as SDL_image defines them when it is configured without a format: the format is
 * never recognised, a load of it gives no picture, and IMG_Init reports it unsupported.
 * tools/handheld-libs.sh puts this object into Debian's armel libSDL_image.a in place of
 * the three loaders that need libtiff, libjpeg and libwebp, none of which the program
 * reads (its pictures are BMP and PNG). */
#include <SDL/SDL_image.h>

#define FORMAT_OFF(NAME, TEXT)                       \
  int IMG_Init##NAME(void) {                         \
    IMG_SetError(TEXT " images are not supported");  \
    return -1;                                       \
  }                                                  \
  void IMG_Quit##NAME(void) {}                       \
  int IMG_is##NAME(SDL_RWops* src) {                 \
    (void)src;                                       \
    return 0;                                        \
  }                                                  \
  SDL_Surface* IMG_Load##NAME##_RW(SDL_RWops* src) { \
    (void)src;                                       \
    return NULL;                                     \
  }

FORMAT_OFF(TIF, "TIFF")
FORMAT_OFF(JPG, "JPEG")
FORMAT_OFF(WEBP, "WEBP")
