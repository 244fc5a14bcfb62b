// Reads captured standard error as assertion lines: checks that every line has the
// exact assertion layout and hands back the condition texts, in order.
#pragma once

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace StderrLines {

// `sourceFile` is the end of the path every line must name (e.g. "framework/String.cpp").
inline std::vector<std::string> conditions(const std::string& captured,
                                           const std::string& sourceFile)
{
    static const std::regex line("\x1b\\[31massertion failure: \"(.*)\" in file (.*), line "
                                 "([1-9][0-9]*)\x1b\\[0m");
    std::vector<std::string> result;
    size_t start = 0;
    while (start < captured.size()) {
        const size_t end = captured.find('\n', start);
        if (end == std::string::npos) {
            ADD_FAILURE() << "unterminated line on stderr: " << captured.substr(start);
            break;
        }
        const std::string text = captured.substr(start, end - start);
        std::smatch match;
        if (!std::regex_match(text, match, line)) {
            ADD_FAILURE() << "not an assertion line: " << text;
        } else {
            const std::string file = match[2];
            EXPECT_TRUE(
                file.size() >= sourceFile.size() &&
                file.compare(file.size() - sourceFile.size(), sourceFile.size(), sourceFile) == 0)
                << file << " is not " << sourceFile;
            result.push_back(match[1]);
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
