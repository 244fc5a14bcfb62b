// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// The header of a mono 32-bit float WAV file as readers want it: a fmt chunk of
// the WAVEFORMATEX form with its extension size (0), which every format but
// integer PCM must carry, and the fact chunk with the frame count, which float
// data needs. libsndfile writes float WAV without the extension size (sox warns
// "wave header missing extended part of fmt chunk"), and its WAVE_FORMAT_EXTENSIBLE
// form meets the same warning in sox, so the tool writes its header itself.
#pragma once

#include <cstdint>
#include <string>

namespace VornaSweep {

// The bytes before the samples: RIFF, fmt, fact and the data chunk's header.
// Any class; allocates.
std::string floatWavHeader(uint32_t sampleRate, uint64_t frames);

} // namespace VornaSweep
