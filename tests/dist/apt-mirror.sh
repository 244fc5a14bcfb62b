# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

# shellcheck shell=sh
# Sourced by the scripts that build Debian roots with debootstrap.
# The first Debian archive in the apt sources (one-line and deb822 formats): a
# deb entry for a plain release such as bookworm, not -security or -updates.
apt_mirror() {
    {
        cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
            awk '$1 == "deb" { i = 2; if ($2 ~ /^\[/) while ($i !~ /\]$/) i++; if ($2 ~ /^\[/) i++
                               if ($(i + 1) !~ /-/) print $i }'
        cat /etc/apt/sources.list.d/*.sources 2>/dev/null |
            awk 'function flush() { if (types ~ /(^| )deb( |$)/ && enabled != "no")
                                        for (n = split(suites, s, " "); n > 0; n--)
                                            if (s[n] !~ /-/) { split(uris, u, " "); print u[1]; break }
                                    types = uris = suites = enabled = "" }
                 /^[ \t]*$/ { flush(); next }
                 /^[A-Za-z-]+:/ { key = tolower($1); $1 = ""; sub(/^ +/, "")
                                  if (key == "types:") types = $0
                                  else if (key == "uris:") uris = $0
                                  else if (key == "suites:") suites = $0
                                  else if (key == "enabled:") enabled = tolower($0) }
                 END { flush() }'
    } | grep -m 1 -E '^(https?|file)://'
}
