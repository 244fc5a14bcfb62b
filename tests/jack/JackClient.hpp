// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// What the JACK clients of the jalv tests share: a client on the tests' own
// server, never one JACK would start or pick for us.
#pragma once

#include <jack/jack.h>

#include <cstdio>
#include <string>

// Not a host call. Prints why when the server refuses the client.
inline jack_client_t* openClient(const char* name, const std::string& server)
{
    jack_status_t status{};
    jack_client_t* client = jack_client_open(
        name, jack_options_t(JackNoStartServer | JackServerName | JackUseExactName), &status,
        server.c_str());
    if (client == nullptr)
        std::fprintf(stderr, "cannot open JACK client '%s' on server '%s' (status 0x%x)\n", name,
                     server.c_str(), unsigned(status));
    return client;
}
