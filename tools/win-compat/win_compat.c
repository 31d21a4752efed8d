/* What FreeXL needs of a POSIX system on Windows: iconv, and fopen taking UTF-8 paths. */
#include "iconv.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

typedef struct {
    UINT from; /* code page of the input; 1200 for UTF-16LE */
} Converter;

static UINT codePageOf(const char* name) {
    if (_stricmp(name, "UTF-8") == 0) {
        return CP_UTF8;
    }
    if (_stricmp(name, "UTF-16LE") == 0) {
        return 1200;
    }
    if (_stricmp(name, "ASCII") == 0) {
        return 20127;
    }
    if (_stricmp(name, "MacRoman") == 0) {
        return 10000;
    }
    if (_strnicmp(name, "CP", 2) == 0) {
        return (UINT)atoi(name + 2);
    }
    return 0;
}

iconv_t iconv_open(const char* to, const char* from) {
    const UINT page = codePageOf(from);
    if (codePageOf(to) != CP_UTF8 || page == 0 || (page != 1200 && !IsValidCodePage(page))) {
        errno = EINVAL;
        return (iconv_t)-1;
    }
    Converter* c = (Converter*)malloc(sizeof *c);
    if (!c) {
        errno = ENOMEM;
        return (iconv_t)-1;
    }
    c->from = page;
    return c;
}

int iconv_close(iconv_t cd) {
    free(cd);
    return 0;
}

/* The input as UTF-16; null (errno set) when it is not valid in its code page. */
static wchar_t* toWide(UINT page, const char* in, size_t size, int* length) {
    if (size > 0x3FFFFFFF) {
        errno = E2BIG;
        return NULL;
    }
    if (page == 1200) {
        if (size % 2 != 0) {
            errno = EINVAL;
            return NULL;
        }
        *length = (int)(size / 2);
        wchar_t* wide = (wchar_t*)malloc(size + sizeof(wchar_t));
        if (wide) {
            memcpy(wide, in, size);
        }
        return wide;
    }
    DWORD flags = MB_ERR_INVALID_CHARS;
    int n = MultiByteToWideChar(page, flags, in, (int)size, NULL, 0);
    if (n == 0 && GetLastError() == ERROR_INVALID_FLAGS) {
        flags = 0; /* some code pages take no flags */
        n = MultiByteToWideChar(page, flags, in, (int)size, NULL, 0);
    }
    if (n <= 0) {
        errno = EILSEQ;
        return NULL;
    }
    wchar_t* wide = (wchar_t*)malloc(((size_t)n + 1) * sizeof(wchar_t));
    if (wide) {
        MultiByteToWideChar(page, flags, in, (int)size, wide, n);
    }
    *length = n;
    return wide;
}

size_t iconv(iconv_t cd, char** in, size_t* inLeft, char** out, size_t* outLeft) {
    if (!in || !*in || !inLeft || *inLeft == 0) {
        return 0; /* no shift state to reset */
    }
    int length = 0;
    wchar_t* wide = toWide(((Converter*)cd)->from, *in, *inLeft, &length);
    if (!wide) {
        return (size_t)-1;
    }
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide, length, NULL, 0, NULL, NULL);
    if (n < 0 || (size_t)n > *outLeft) {
        free(wide);
        errno = E2BIG;
        return (size_t)-1;
    }
    WideCharToMultiByte(CP_UTF8, 0, wide, length, *out, n, NULL, NULL);
    free(wide);
    *in += *inLeft;
    *inLeft = 0;
    *out += n;
    *outLeft -= (size_t)n;
    return 0;
}

/* FreeXL is compiled with fopen named this: the program's paths are UTF-8, Windows' narrow
   file functions take the ANSI code page. */
FILE* quillet_fopen_utf8(const char* path, const char* mode) {
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, NULL, 0);
    if (n <= 0) {
        errno = ENOENT;
        return NULL;
    }
    wchar_t* wide = (wchar_t*)malloc((size_t)n * sizeof(wchar_t));
    if (!wide) {
        errno = ENOMEM;
        return NULL;
    }
    MultiByteToWideChar(CP_UTF8, 0, path, -1, wide, n);
    wchar_t wideMode[8] = {0};
    for (int i = 0; i < 7 && mode[i]; ++i) {
        wideMode[i] = (wchar_t)(unsigned char)mode[i];
    }
    FILE* file = _wfopen(wide, wideMode);
    free(wide);
    return file;
}
