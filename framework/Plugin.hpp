// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// The abstract plugin, the records it describes itself in, and the process-wide
// values and fallbacks that the adapter relies on.
#pragma once

#include "framework/String.hpp"
#include "plugin/PluginInfo.hpp"

#include <cstdint>

namespace Framework {

inline constexpr uint32_t audioInputCount = PluginInfo::audioInputCount;
inline constexpr uint32_t audioOutputCount = PluginInfo::audioOutputCount;

// Parameter::hints
inline constexpr uint32_t hintAutomatable = 0x01;
inline constexpr uint32_t hintBoolean = 0x02;
inline constexpr uint32_t hintInteger = 0x04;
inline constexpr uint32_t hintLogarithmic = 0x08;
inline constexpr uint32_t hintOutput = 0x10;
inline constexpr uint32_t hintTrigger = 0x20 | hintBoolean;

// AudioPort::hints
inline constexpr uint32_t audioHintCV = 0x01;
inline constexpr uint32_t audioHintSidechain = 0x02;

enum ParameterDesignation : uint32_t
{
    designationNone = 0,
    designationBypass = 1,
};

struct AudioPort
{
    uint32_t hints = 0;
    String name;
    String symbol;
};

struct ParameterRanges
{
    float def = 0.0f;
    float min = 0.0f;
    float max = 1.0f;
};

struct ParameterEnumerationValue
{
    float value = 0.0f;
    String label;
};

struct ParameterEnumerationValues
{
    uint8_t count = 0;
    bool restrictedMode = false;
    ParameterEnumerationValue* values = nullptr; // new[]'d, owned

    ParameterEnumerationValues() noexcept = default;
    ParameterEnumerationValues(const ParameterEnumerationValues&) = delete;
    ParameterEnumerationValues& operator=(const ParameterEnumerationValues&) = delete;
    ~ParameterEnumerationValues() noexcept;
};

// Members are destroyed in reverse order: enumValues first, then description,
// unit, symbol, shortName, name.
struct Parameter
{
    uint32_t hints = 0;
    String name;
    String shortName;
    String symbol;
    String unit;
    String description;
    ParameterRanges ranges;
    ParameterEnumerationValues enumValues;
    ParameterDesignation designation = designationNone;
    uint8_t midiCC = 0;

    // Turns this record into the host's bypass switch.
    void designateBypass() noexcept;
};

struct PluginData;

// Constant-initialised, and said so (C++20's constinit as each compiler spells
// it in C++17): uses in other files then reach such a per-thread value
// directly, not through a check for per-thread set-up code, whose name C++
// would leave to the dynamic linker.
#if defined(__clang__)
#define VORNA_CONSTINIT [[clang::require_constant_initialization]]
#elif defined(__GNUC__)
#define VORNA_CONSTINIT __constinit
#else
#define VORNA_CONSTINIT
#endif

// Set by a creator just before it constructs a plugin on the same thread. Hosts
// may instantiate on several threads at once, so each thread has its own pair.
VORNA_CONSTINIT extern thread_local uint32_t nextBufferSize;
VORNA_CONSTINIT extern thread_local double nextSampleRate;

extern const String fallbackString;
extern const AudioPort fallbackAudioPort;
extern const ParameterRanges fallbackRanges;
extern const ParameterEnumerationValues fallbackEnumValues;

// |value| >= 2^-52
bool isNotZero(double value) noexcept;

class Plugin
{
public:
    Plugin(uint32_t parameterCount, uint32_t programCount, uint32_t stateCount);
    virtual ~Plugin();
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    virtual const char* getName() const;
    virtual const char* getLabel() const = 0;
    virtual const char* getDescription() const;
    virtual const char* getMaker() const = 0;
    virtual const char* getHomePage() const;
    virtual const char* getLicense() const = 0;
    virtual uint32_t getVersion() const = 0;
    virtual int64_t getUniqueId() const = 0;

    virtual void initAudioPort(bool input, uint32_t index, AudioPort& port);
    virtual void initParameter(uint32_t index, Parameter& parameter) = 0;

    virtual float getParameterValue(uint32_t index) const = 0;
    virtual void setParameterValue(uint32_t index, float value) = 0;

    virtual void activate();
    virtual void deactivate();
    virtual void run(const float** inputs, float** outputs, uint32_t frames) = 0;

    virtual void bufferSizeChanged(uint32_t newBufferSize);
    virtual void sampleRateChanged(double newSampleRate);

    double getSampleRate() const noexcept;

private:
    PluginData* const fPrivateData;
    friend class PluginAdapter;
};

// The one factory the adapter calls; the caller owns the result.
Plugin* createPlugin();

} // namespace Framework
