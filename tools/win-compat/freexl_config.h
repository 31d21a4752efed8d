/* The configuration FreeXL's own configure script would write for mingw-w64. */
#ifndef QUILLET_WIN_COMPAT_FREEXL_CONFIG_H
#define QUILLET_WIN_COMPAT_FREEXL_CONFIG_H
#define HAVE_ICONV_H 1
#define HAVE_MATH_H 1
#define HAVE_STDINT_H 1
#define HAVE_STDIO_H 1
#define HAVE_STDLIB_H 1
#define HAVE_STRING_H 1
#define STDC_HEADERS 1
#endif
