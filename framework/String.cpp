// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

#include "framework/String.hpp"

#include "framework/Diagnostics.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Framework {

namespace {

// Shared by every empty string; never written, never freed.
char emptyText[1] = {'\0'};

// Number formatting into a fixed local buffer (at most 254 characters kept).
template <typename T> void formatNumber(char (&out)[256], const char* format, T value) noexcept
{
    std::snprintf(out, 255, format, value);
    out[255] = '\0';
}

} // namespace

String::String() noexcept : fBuffer(emptyText), fLength(0) {}

String::String(const char* text) noexcept : String()
{
    *this = text;
}

String::String(uint32_t value) noexcept : String()
{
    char text[256];
    formatNumber(text, "%u", static_cast<unsigned>(value));
    *this = text;
}

String::String(int32_t value) noexcept : String()
{
    char text[256];
    formatNumber(text, "%d", static_cast<int>(value));
    *this = text;
}

String::String(float value) noexcept : String()
{
    char text[256];
    formatNumber(text, "%f", static_cast<double>(value));
    *this = text;
}

String::String(const String& other) noexcept : String()
{
    *this = other.fBuffer;
}

String::~String() noexcept
{
    if (!SAFE_CHECK(fBuffer != nullptr))
        return;
    if (fBuffer != emptyText)
        std::free(fBuffer);
}

String& String::operator=(const char* text) noexcept
{
    if (text == nullptr) {
        if (fBuffer == emptyText)
            return *this;
        if (SAFE_CHECK(fBuffer != nullptr))
            std::free(fBuffer);
        fBuffer = emptyText;
        fLength = 0;
        return *this;
    }

    if (std::strcmp(fBuffer, text) == 0)
        return *this;

    // Built in its new block before the old one goes, so a text that lies inside this
    // string's own block is still read intact.
    assignJoined(text, std::strlen(text), "", 0);
    return *this;
}

String& String::operator=(const String& other) noexcept
{
    return *this = other.fBuffer;
}

String& String::operator+=(const char* text) noexcept
{
    if (text == nullptr)
        return *this;
    const size_t appended = std::strlen(text);
    if (appended == 0)
        return *this;
    assignJoined(fBuffer, fLength, text, appended);
    return *this;
}

String& String::operator+=(const String& other) noexcept
{
    return *this += other.fBuffer;
}

// The joined text is built straight in the new block, before the old one goes: one
// allocation, no temporary, and either part may lie inside this string's own block.
void String::assignJoined(const char* first, size_t firstLength, const char* second,
                          size_t secondLength) noexcept
{
    const size_t length = firstLength + secondLength;
    char* const block = length == 0 ? nullptr : static_cast<char*>(std::malloc(length + 1));
    if (block != nullptr) {
        std::memcpy(block, first, firstLength);
        std::memcpy(block + firstLength, second, secondLength);
        block[length] = '\0';
    }

    if (fBuffer != emptyText)
        std::free(fBuffer);

    if (block != nullptr) {
        fBuffer = block;
        fLength = length;
    } else {
        fBuffer = emptyText;
        fLength = 0;
    }
}

String operator+(const char* text, const String& string) noexcept
{
    // Callers always pass a text; a null one is taken as empty rather than read.
    if (text == nullptr)
        text = "";
    String result;
    result.assignJoined(text, std::strlen(text), string.fBuffer, string.fLength);
    return result;
}

String operator+(const String& string, const char* text) noexcept
{
    if (text == nullptr)
        text = "";
    String result;
    result.assignJoined(string.fBuffer, string.fLength, text, std::strlen(text));
    return result;
}

} // namespace Framework
