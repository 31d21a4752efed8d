/* FreeXL includes this header on Windows; it needs nothing from it. */
#ifndef QUILLET_WIN_COMPAT_LOCALCHARSET_H
#define QUILLET_WIN_COMPAT_LOCALCHARSET_H
#endif
