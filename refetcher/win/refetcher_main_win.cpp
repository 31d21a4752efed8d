// refetcher.exe: fetches, verifies and leaves a newer installer in data\setup.exe, silently.
#include "platform/text.h"
#include "refetcher/command_line.h"
#include "refetcher/updater.h"
#include "refetcher/win/updater_system_win.h"

#include <windows.h>

#include <objbase.h>

#include <cstdlib>

#ifndef QUILLET_UPDATE_URL
#error "QUILLET_UPDATE_URL (the built-in update address) comes from the build configuration"
#endif

namespace {

class ComApartment {
public:
    ComApartment() : ok_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ~ComApartment() {
        if (ok_) {
            CoUninitialize();
        }
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    bool ok_;
};

class EventHandle {
public:
    explicit EventHandle(HANDLE h) : h_(h) {}
    ~EventHandle() {
        if (h_ != nullptr) {
            CloseHandle(h_);
        }
    }
    EventHandle(const EventHandle&) = delete;
    EventHandle& operator=(const EventHandle&) = delete;
    HANDLE get() const { return h_; }

private:
    HANDLE h_;
};

void runUpdater() {
    const wchar_t* line = GetCommandLineW();
    const auto command = quillet::refetcher::parseUpdaterCommandLine(
        quillet::toUtf8(reinterpret_cast<const char16_t*>(line)), QUILLET_UPDATE_URL);
    if (!command) {
        return;
    }
    const ComApartment com;
    // Manual reset, created signalled; held while the updater works so a second one ends.
    const EventHandle running(CreateEventW(nullptr, TRUE, TRUE, L"MARDLE_UPDATE"));
    if (running.get() == nullptr || GetLastError() == ERROR_ALREADY_EXISTS) {
        return;
    }
    // The tests shorten the time limits through the environment; nothing else sets it.
    quillet::refetcher::TransferLimits limits;
    if (const wchar_t* overrides = _wgetenv(L"QUILLET_REFETCHER_LIMITS")) {
        quillet::refetcher::parseLimitOverrides(
            quillet::toUtf8(reinterpret_cast<const char16_t*>(overrides)), limits);
    }
    quillet::refetcher::WinUpdaterSystem system;
    quillet::refetcher::Updater updater(system, limits);
    updater.run(command->updateAddress);
}

} // namespace

// No window and no message: every outcome is silent and the exit code is always 0.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    try {
        runUpdater();
    } catch (...) {
        // Silent by design: nothing is shown and the exit code stays 0.
    }
    return 0;
}
