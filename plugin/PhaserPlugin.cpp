#include "plugin/PhaserPlugin.hpp"

#include "framework/Diagnostics.hpp"
#include "plugin/FlushToZero.hpp"
#include "plugin/PhaserShared.hpp"
#include "plugin/PluginInfo.hpp"

#include <cstring>

// Creator's thread; allocates. A failing allocation throws std::bad_alloc after the
// parts already built are released (the base by its destructor, the storage by new).
PhaserPlugin::PhaserPlugin()
    : Plugin(VornaPhaserDsp::NumActives, 0, 0), fDsp(), fFullyBypassed(false)
{
    fDsp.init(static_cast<float>(getSampleRate()));
}

// Owner's thread, never during run; frees only.
PhaserPlugin::~PhaserPlugin() {}

// Identity: any thread; no allocation.
const char* PhaserPlugin::getLabel() const
{
    return PluginInfo::label;
}

const char* PhaserPlugin::getDescription() const
{
    return PluginInfo::description;
}

const char* PhaserPlugin::getMaker() const
{
    return PluginInfo::maker;
}

const char* PhaserPlugin::getHomePage() const
{
    return PluginInfo::homePage;
}

const char* PhaserPlugin::getLicense() const
{
    return PluginInfo::licenseUrl;
}

uint32_t PhaserPlugin::getVersion() const
{
    return PluginInfo::version;
}

int64_t PhaserPlugin::getUniqueId() const
{
    return PluginInfo::uniqueId;
}

// Creator's thread, while the plugin is described; allocates the record's texts.
void PhaserPlugin::initParameter(uint32_t index, Framework::Parameter& parameter)
{
    initPhaserParameter(index, parameter);
}

// Audio thread (run cycle) or the generator; no allocation.
float PhaserPlugin::getParameterValue(uint32_t index) const
{
    if (!SAFE_CHECK(index < VornaPhaserDsp::NumActives))
        return 0.0f;
    return fDsp.getParameter(index);
}

// Audio thread, just before run; no allocation. Values go in as given.
void PhaserPlugin::setParameterValue(uint32_t index, float value)
{
    if (!SAFE_CHECK(index < VornaPhaserDsp::NumActives))
        return;
    fDsp.setParameter(index, value);
}

// Host's instantiation-class thread, or the audio thread on implicit activation;
// no allocation. Activated with the bypass on, the plugin starts without a fade.
void PhaserPlugin::activate()
{
    fDsp.clear();
    fFullyBypassed = fDsp.getBypass() > 0.5f;
}

// Audio thread; no allocation, no locks, no I/O.
void PhaserPlugin::run(const float** inputs, float** outputs, uint32_t frames)
{
    if (fDsp.getBypass() > 0.5f) {
        if (!fFullyBypassed) {
            // Keep running the engine until its own fade-out has died away.
            const double meter = fDsp.getBypassMeter();
            if (meter < 1e-4) {
                fFullyBypassed = true;
                fDsp.clear();
            }
        }
        if (fFullyBypassed) {
            const size_t bytes = sizeof(float) * frames;
            if (outputs[0] != inputs[0])
                std::memcpy(outputs[0], inputs[0], bytes);
            if (outputs[1] != inputs[1])
                std::memcpy(outputs[1], inputs[1], bytes);
            return;
        }
    } else {
        fFullyBypassed = false;
    }

    const ScopedFlushToZero flushToZero;
    fDsp.process(inputs[0], inputs[1], inputs[2], outputs[0], outputs[1],
                 static_cast<int32_t>(frames));
}

// Options interface (through the adapter), never during run; no allocation.
void PhaserPlugin::sampleRateChanged(double newSampleRate)
{
    fDsp.init(static_cast<float>(newSampleRate));
}

// Creator's thread; allocates and lets std::bad_alloc through to the caller.
Framework::Plugin* Framework::createPlugin()
{
    return new PhaserPlugin();
}
