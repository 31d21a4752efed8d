// One owning type per Win32 handle kind, copying deleted, so no handle leaks on any path.
#pragma once

#include <windows.h>
#include <objbase.h>
#include <ole2.h>

#include <string>
#include <utility>

namespace quillet::win {

// A handle closed by `Close` when it differs from `Invalid`.
template <typename H, H Invalid, typename Close>
class Unique {
public:
    Unique() = default;
    explicit Unique(H h) : h_(h) {}
    Unique(Unique&& o) noexcept : h_(std::exchange(o.h_, Invalid)) {}
    Unique& operator=(Unique&& o) noexcept {
        if (this != &o) {
            reset(std::exchange(o.h_, Invalid));
        }
        return *this;
    }
    Unique(const Unique&) = delete;
    Unique& operator=(const Unique&) = delete;
    ~Unique() { reset(); }

    H get() const { return h_; }
    explicit operator bool() const { return h_ != Invalid; }
    H release() { return std::exchange(h_, Invalid); }
    void reset(H h = Invalid) {
        if (h_ != Invalid) {
            Close()(h_);
        }
        h_ = h;
    }

private:
    H h_ = Invalid;
};

struct CloseHandleFn {
    void operator()(HANDLE h) const { ::CloseHandle(h); }
};
struct DeleteObjectFn {
    void operator()(HGDIOBJ h) const { ::DeleteObject(h); }
};
struct DeleteDcFn {
    void operator()(HDC h) const { ::DeleteDC(h); }
};
struct RegCloseKeyFn {
    void operator()(HKEY h) const { ::RegCloseKey(h); }
};
struct FreeLibraryFn {
    void operator()(HMODULE h) const { ::FreeLibrary(h); }
};
struct DestroyMenuFn {
    void operator()(HMENU h) const { ::DestroyMenu(h); }
};
struct DestroyIconFn {
    void operator()(HICON h) const { ::DestroyIcon(h); }
};
struct GlobalFreeFn {
    void operator()(HGLOBAL h) const { ::GlobalFree(h); }
};

// Kernel objects: events, threads, processes. (Files use INVALID_HANDLE_VALUE: UniqueFile.)
using UniqueHandle = Unique<HANDLE, nullptr, CloseHandleFn>;
using UniqueGdiObject = Unique<HGDIOBJ, nullptr, DeleteObjectFn>;
using UniqueBitmap = Unique<HBITMAP, nullptr, DeleteObjectFn>;
using UniqueFont = Unique<HFONT, nullptr, DeleteObjectFn>;
using UniqueBrush = Unique<HBRUSH, nullptr, DeleteObjectFn>;
using UniqueMemoryDc = Unique<HDC, nullptr, DeleteDcFn>;
using UniqueKey = Unique<HKEY, nullptr, RegCloseKeyFn>;
using UniqueLibrary = Unique<HMODULE, nullptr, FreeLibraryFn>;
using UniqueMenu = Unique<HMENU, nullptr, DestroyMenuFn>;
using UniqueIcon = Unique<HICON, nullptr, DestroyIconFn>;
using UniqueGlobal = Unique<HGLOBAL, nullptr, GlobalFreeFn>;

// A file handle: INVALID_HANDLE_VALUE means none.
class UniqueFile {
public:
    UniqueFile() = default;
    explicit UniqueFile(HANDLE h) : h_(h) {}
    UniqueFile(UniqueFile&& o) noexcept : h_(std::exchange(o.h_, INVALID_HANDLE_VALUE)) {}
    UniqueFile& operator=(UniqueFile&& o) noexcept {
        if (this != &o) {
            reset(std::exchange(o.h_, INVALID_HANDLE_VALUE));
        }
        return *this;
    }
    UniqueFile(const UniqueFile&) = delete;
    UniqueFile& operator=(const UniqueFile&) = delete;
    ~UniqueFile() { reset(); }
    HANDLE get() const { return h_; }
    explicit operator bool() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
    void reset(HANDLE h = INVALID_HANDLE_VALUE) {
        if (h_ != INVALID_HANDLE_VALUE && h_ != nullptr) {
            ::CloseHandle(h_);
        }
        h_ = h;
    }

private:
    HANDLE h_ = INVALID_HANDLE_VALUE;
};

// A window's device context from GetDC, released with ReleaseDC.
class WindowDc {
public:
    explicit WindowDc(HWND hwnd) : hwnd_(hwnd), dc_(::GetDC(hwnd)) {}
    ~WindowDc() {
        if (dc_) {
            ::ReleaseDC(hwnd_, dc_);
        }
    }
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    HDC get() const { return dc_; }

private:
    HWND hwnd_;
    HDC dc_;
};

// BeginPaint / EndPaint.
class PaintDc {
public:
    explicit PaintDc(HWND hwnd) : hwnd_(hwnd) { dc_ = ::BeginPaint(hwnd, &ps_); }
    ~PaintDc() { ::EndPaint(hwnd_, &ps_); }
    PaintDc(const PaintDc&) = delete;
    PaintDc& operator=(const PaintDc&) = delete;
    HDC get() const { return dc_; }
    const PAINTSTRUCT& info() const { return ps_; }

private:
    HWND hwnd_;
    PAINTSTRUCT ps_{};
    HDC dc_;
};

// Selects an object into a DC and puts the previous one back.
class SelectObjectScope {
public:
    SelectObjectScope(HDC dc, HGDIOBJ obj) : dc_(dc), old_(::SelectObject(dc, obj)) {}
    ~SelectObjectScope() { ::SelectObject(dc_, old_); }
    SelectObjectScope(const SelectObjectScope&) = delete;
    SelectObjectScope& operator=(const SelectObjectScope&) = delete;

private:
    HDC dc_;
    HGDIOBJ old_;
};

// OpenClipboard / CloseClipboard; check opened() before use.
class ClipboardScope {
public:
    explicit ClipboardScope(HWND owner) : open_(::OpenClipboard(owner) != FALSE) {}
    ~ClipboardScope() {
        if (open_) {
            ::CloseClipboard();
        }
    }
    ClipboardScope(const ClipboardScope&) = delete;
    ClipboardScope& operator=(const ClipboardScope&) = delete;
    bool opened() const { return open_; }

private:
    bool open_;
};

// GlobalLock / GlobalUnlock.
class GlobalLockScope {
public:
    explicit GlobalLockScope(HGLOBAL h) : h_(h), p_(h ? ::GlobalLock(h) : nullptr) {}
    ~GlobalLockScope() {
        if (p_) {
            ::GlobalUnlock(h_);
        }
    }
    GlobalLockScope(const GlobalLockScope&) = delete;
    GlobalLockScope& operator=(const GlobalLockScope&) = delete;
    void* get() const { return p_; }

private:
    HGLOBAL h_;
    void* p_;
};

// CoInitializeEx / CoUninitialize for one thread.
class ComScope {
public:
    explicit ComScope(DWORD model = COINIT_APARTMENTTHREADED)
        : ok_(SUCCEEDED(::CoInitializeEx(nullptr, model))) {}
    ~ComScope() {
        if (ok_) {
            ::CoUninitialize();
        }
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    bool ok_;
};

// OleInitialize / OleUninitialize for one thread (hosting OLE controls needs more than COM).
class OleScope {
public:
    OleScope() : ok_(SUCCEEDED(::OleInitialize(nullptr))) {}
    ~OleScope() {
        if (ok_) {
            ::OleUninitialize();
        }
    }
    OleScope(const OleScope&) = delete;
    OleScope& operator=(const OleScope&) = delete;

private:
    bool ok_;
};

// An owning COM interface pointer.
template <typename T>
class ComPtr {
public:
    ComPtr() = default;
    ~ComPtr() { reset(); }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T** put() {
        reset();
        return &p_;
    }
    explicit operator bool() const { return p_ != nullptr; }
    void reset() {
        if (p_) {
            p_->Release();
            p_ = nullptr;
        }
    }

private:
    T* p_ = nullptr;
};

// UTF-8 <-> UTF-16 at the Win32 boundary.
std::wstring widen(const std::string& utf8);
std::string narrow(const std::wstring& wide);

} // namespace quillet::win
