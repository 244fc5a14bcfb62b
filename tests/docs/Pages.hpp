// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// The project's pages as the docs tests read them: a file of the source tree
// whole, and a Markdown table by its section and its first heading.
#pragma once

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace Pages {

using Row = std::vector<std::string>;

inline std::string trim(const std::string& s)
{
    const auto from = s.find_first_not_of(' ');
    if (from == std::string::npos)
        return "";
    return s.substr(from, s.find_last_not_of(' ') - from + 1);
}

// PAGE (a path from the source tree's root) whole; empty when it cannot be read.
inline std::string read(const std::string& page)
{
    std::ifstream file(VORNA_SOURCE_DIR "/" + page);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The rows of the table in "## SECTION" of PAGE whose header's first cell is
// FIRST, the header itself first; each row split at its bars.
inline std::vector<Row> table(const std::string& page, const std::string& section,
                              const std::string& first)
{
    std::stringstream text(read(page));
    std::vector<Row> rows;
    bool inside = false, inTable = false;
    for (std::string line; std::getline(text, line);) {
        if (line.rfind("## ", 0) == 0)
            inside = line == "## " + section;
        if (!inside || line.rfind("|", 0) != 0) {
            if (inTable)
                break;
            continue;
        }
        Row row;
        std::stringstream cells(line.substr(1));
        for (std::string cell; std::getline(cells, cell, '|');)
            row.push_back(trim(cell));
        if (!inTable && (row.empty() || row[0] != first))
            continue;
        inTable = true;
        if (row[0].rfind("---", 0) != 0)
            rows.push_back(row);
    }
    return rows;
}

} // namespace Pages
