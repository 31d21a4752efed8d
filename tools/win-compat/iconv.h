/* iconv for the Windows build of FreeXL: conversions to UTF-8 over the system's code pages. */
#ifndef QUILLET_WIN_COMPAT_ICONV_H
#define QUILLET_WIN_COMPAT_ICONV_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void* iconv_t;

/* Only conversions to "UTF-8" are offered; `from` is "UTF-16LE", "ASCII", "MacRoman" or "CPnnn". */
iconv_t iconv_open(const char* to, const char* from);
/* Converts the whole input at once (the library hands over complete strings). */
size_t iconv(iconv_t cd, char** in, size_t* inLeft, char** out, size_t* outLeft);
int iconv_close(iconv_t cd);

#ifdef __cplusplus
}
#endif

#endif
