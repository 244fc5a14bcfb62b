// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// Cairo keeps the font faces of its text API, and fontconfig its configuration,
// for the life of the process; a UI cannot free them while its host may use
// them. A test program is the host here, and frees them once every UI is gone,
// so that LeakSanitizer (and valgrind) see the UIs' own leaks alone.
#pragma once

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

class FontCaches : public ::testing::Environment
{
public:
    void TearDown() override
    {
        cairo_debug_reset_static_data();
        FcFini();
    }
};

inline ::testing::Environment* const fontCaches =
    ::testing::AddGlobalTestEnvironment(new FontCaches);
