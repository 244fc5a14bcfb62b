// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// Reads captured standard error as assertion lines: checks that every line has the
// exact assertion layout and hands back the condition texts, in order.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace StderrLines {

// Splits one line of the layout "\x1b[31massertion failure: \"CONDITION\" in file
// FILE, line N\x1b[0m" (N a positive decimal without leading zeros) into its
// condition and file; false when the layout differs. Plain code rather than
// <regex>, which GCC 12 warns about in sanitized builds.
inline bool parseAssertion(const std::string& text, std::string& condition, std::string& file)
{
    static const std::string head = "\x1b[31massertion failure: \"";
    static const std::string tail = "\x1b[0m";
    static const std::string inFile = "\" in file ";
    static const std::string atLine = ", line ";
    if (text.size() < head.size() + tail.size() || text.compare(0, head.size(), head) != 0 ||
        text.compare(text.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    const std::string body = text.substr(head.size(), text.size() - head.size() - tail.size());
    const size_t lineAt = body.rfind(atLine);
    if (lineAt == std::string::npos)
        return false;
    const std::string number = body.substr(lineAt + atLine.size());
    if (number.empty() || number[0] == '0' ||
        number.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const size_t fileAt = body.rfind(inFile, lineAt);
    if (fileAt == std::string::npos)
        return false;
    condition = body.substr(0, fileAt);
    file = body.substr(fileAt + inFile.size(), lineAt - fileAt - inFile.size());
    return true;
}

// `sourceFile` is the end of the path every line must name (e.g. "framework/String.cpp").
inline std::vector<std::string> conditions(const std::string& captured,
                                           const std::string& sourceFile)
{
    std::vector<std::string> result;
    size_t start = 0;
    while (start < captured.size()) {
        const size_t end = captured.find('\n', start);
        if (end == std::string::npos) {
            ADD_FAILURE() << "unterminated line on stderr: " << captured.substr(start);
            break;
        }
        const std::string text = captured.substr(start, end - start);
        std::string condition;
        std::string file;
        if (!parseAssertion(text, condition, file)) {
            ADD_FAILURE() << "not an assertion line: " << text;
        } else {
            EXPECT_TRUE(
                file.size() >= sourceFile.size() &&
                file.compare(file.size() - sourceFile.size(), sourceFile.size(), sourceFile) == 0)
                << file << " is not " << sourceFile;
            result.push_back(condition);
        }
        start = end + 1;
    }
    return result;
}

// Runs `action` with standard error captured and returns its assertion conditions.
template <typename Action>
std::vector<std::string> capture(const std::string& sourceFile, Action&& action)
{
    testing::internal::CaptureStderr();
    action();
    return conditions(testing::internal::GetCapturedStderr(), sourceFile);
}

} // namespace StderrLines
