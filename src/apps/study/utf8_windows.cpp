/*
 * Converts text between UTF-8 and Windows wide strings, each way with two calls: the first
 * measures, the second fills a string of that size.
 */
#include "apps/study/utf8_windows.h"

#include <windows.h>

std::wstring wideFromUtf8(std::string_view text) {
    // With no output buffer the call returns only the length needed, and no terminator is counted.
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring result(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(),
                        size);
    return result;
}

std::string utf8FromWide(std::wstring_view text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size,
                        nullptr, nullptr);
    return result;
}
