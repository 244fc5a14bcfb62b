// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// The module's text type: one malloc'd, NUL-terminated block with its length.
// Empty strings share one static text, assigning an equal text does nothing, and
// a failed allocation leaves the string empty instead of failing.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Framework {

class String
{
public:
    String() noexcept;
    String(const char* text) noexcept;
    explicit String(uint32_t value) noexcept; // "%u"
    explicit String(int32_t value) noexcept;  // "%d"
    explicit String(float value) noexcept;    // "%f", widened to double
    String(const String& other) noexcept;
    ~String() noexcept;

    String& operator=(const char* text) noexcept;
    String& operator=(const String& other) noexcept;
    String& operator+=(const char* text) noexcept;
    String& operator+=(const String& other) noexcept;

    const char* buffer() const noexcept { return fBuffer; }
    size_t length() const noexcept { return fLength; }
    bool isEmpty() const noexcept { return fLength == 0; }
    bool isNotEmpty() const noexcept { return fLength != 0; }

    friend String operator+(const char* text, const String& string) noexcept;
    friend String operator+(const String& string, const char* text) noexcept;

private:
    // Replaces the text by first + second in one new block (emptyText when empty).
    void assignJoined(const char* first, size_t firstLength, const char* second,
                      size_t secondLength) noexcept;

    char* fBuffer;
    size_t fLength;
};

} // namespace Framework
