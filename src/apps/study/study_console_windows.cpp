// The exact law computes in IEEE double and double-double, each operation in a fixed order, so it
// gives Linux's bits on every thread without setting the x87 unit's precision, which nothing uses;
// the wine check compares the exact engine's digest, and the laws of several budgets computed on
// two threads, with Linux's to the last bit.
#include "apps/study/study_console.h"
#include "apps/study/utf8_windows.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdlib>
#include <exception>

// The Microsoft runtime's own split of the wide command line, the one that gives argv.
struct StartupInfo {
    int newMode;
};
extern "C" int __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** environment,
                              int expandWildcards, StartupInfo* startupInfo);

namespace {

UINT originalCodePage = 0; // 0 while the code page is unchanged
HANDLE modeChanged = INVALID_HANDLE_VALUE;
DWORD originalMode = 0;
std::atomic<bool> restored{false};
std::atomic<bool>* stopFlag = nullptr;
std::atomic<bool> interrupted{false};

HANDLE handleOf(std::FILE* stream) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
}

bool isConsole(std::FILE* stream) {
    DWORD mode = 0;
    return GetConsoleMode(handleOf(stream), &mode) != 0;
}

void restoreConsole() {
    if (restored.exchange(true))
        return;
    // What the buffers hold was written for the UTF-8 code page: out with it first (exit runs
    // this before it flushes the streams).
    std::fflush(stdout);
    std::fflush(stderr);
    if (originalCodePage != 0)
        SetConsoleOutputCP(originalCodePage);
    if (modeChanged != INVALID_HANDLE_VALUE)
        SetConsoleMode(modeChanged, originalMode);
}

// Called last of the handlers, for every event that no later handler took: the process ends next.
BOOL WINAPI restoreOnConsoleEvent(DWORD) {
    restoreConsole();
    return FALSE;
}

BOOL WINAPI stopOnConsoleEvent(DWORD event) {
    if (event != CTRL_C_EVENT)
        return FALSE;
    interrupted.store(true);
    stopFlag->store(true);
    return TRUE;
}

} // namespace

void prepareConsole() {
    const UINT codePage = GetConsoleOutputCP(); // 0 without a console
    if (codePage != 0 && codePage != CP_UTF8 && (isConsole(stdout) || isConsole(stderr)) &&
        SetConsoleOutputCP(CP_UTF8))
        originalCodePage = codePage;
    // A console gets the bytes as they are written, and shows them as UTF-8 through its code
    // page. In text mode the runtime may convert what goes to a console byte by byte from the
    // locale's code page (wine's msvcrt does), and an unbuffered stream hands the console one byte
    // at a time: either breaks every UTF-8 character apart. So a console's stream is binary (a
    // console starts a new line at a line feed alone) and buffered, and written out whole at a
    // flush: the whole report fits in the buffer.
    for (std::FILE* stream : {stdout, stderr})
        if (isConsole(stream)) {
            _setmode(_fileno(stream), _O_BINARY);
            std::setvbuf(stream, nullptr, _IOFBF, 1 << 16);
        }
    const HANDLE error = handleOf(stderr);
    DWORD mode = 0;
    if (GetConsoleMode(error, &mode) && (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) == 0 &&
        SetConsoleMode(error, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
        modeChanged = error;
        originalMode = mode;
    }
    std::atexit(restoreConsole);
    SetConsoleCtrlHandler(restoreOnConsoleEvent, TRUE);
    std::set_terminate([] {
        restoreConsole();
        std::abort();
    });
}

void stopOnInterrupt(std::atomic<bool>& stop) {
    stopFlag = &stop;
    // Handlers are called from the last installed to the first: this one sees Ctrl-C before the
    // ones that would end the process.
    SetConsoleCtrlHandler(stopOnConsoleEvent, TRUE);
}

bool interruptReceived() {
    return interrupted.load();
}

// A write to a pipe that nobody reads waits for its reader here: Ctrl-Break ends the process.
InterruptibleWrites::InterruptibleWrites() = default;
InterruptibleWrites::~InterruptibleWrites() = default;

bool isTerminal(std::FILE* stream) {
    DWORD mode = 0;
    return GetConsoleMode(handleOf(stream), &mode) &&
           (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

int terminalColumns(std::FILE* stream) {
    CONSOLE_SCREEN_BUFFER_INFO console;
    if (GetConsoleScreenBufferInfo(handleOf(stream), &console) &&
        console.srWindow.Right >= console.srWindow.Left)
        return (std::min)(console.srWindow.Right - console.srWindow.Left + 1,
                          render::widestTerminal);
    // A number too large for a long comes back as the largest long.
    const char* text = std::getenv("COLUMNS");
    const long columns = text != nullptr ? std::strtol(text, nullptr, 10) : 0;
    return columns > 0 ? static_cast<int>((std::min)(columns, long{render::widestTerminal})) : 80;
}

Utf8Arguments::Utf8Arguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = nullptr;
    wchar_t** environment = nullptr;
    StartupInfo startup{0};
    if (__wgetmainargs(&count, &wide, &environment, 0, &startup) == 0 && wide != nullptr &&
        count == argc) {
        for (int i = 0; i < count; ++i)
            arguments_.push_back(utf8FromWide(wide[i]));
    } else {
        arguments_.assign(argv, argv + argc);
    }
    for (std::string& argument : arguments_)
        pointers_.push_back(argument.data());
    pointers_.push_back(nullptr);
}
