// The module's entry point: one plug-in, described by the same identity as the VST2 build.

#include "plugin/clap/ClapPluginInstance.h"

#include <clap/entry.h>
#include <clap/plugin-factory.h>
#include <clap/plugin-features.h>
#include <clap/version.h>

#include <cstring>

namespace
{
// The null entry ends the list; a host reads up to it because no count is passed.
const char* const kFeatures[] { CLAP_PLUGIN_FEATURE_INSTRUMENT, CLAP_PLUGIN_FEATURE_SYNTHESIZER,
                                CLAP_PLUGIN_FEATURE_STEREO, nullptr };

// The identifier is joined from the manufacturer and name macros at compile time. Hosts find the
// plug-in again by this string, so a change to either macro makes it a different plug-in to them.
const clap_plugin_descriptor_t kDescriptor {
    CLAP_VERSION_INIT,
    "com." JucePlugin_Manufacturer "." JucePlugin_Name,
    JucePlugin_Name,
    JucePlugin_Manufacturer,
    JucePlugin_ManufacturerWebsite,
    "",
    "",
    JucePlugin_VersionString,
    JucePlugin_Desc,
    const_cast<const char**> (kFeatures),
};

uint32_t getPluginCount (const clap_plugin_factory_t*)
{
    return 1;
}

const clap_plugin_descriptor_t* getPluginDescriptor (const clap_plugin_factory_t*, uint32_t index)
{
    return index == 0 ? &kDescriptor : nullptr;
}

// An unknown identifier or an incompatible host version gives null before anything is allocated.
// No pointer to the new instance is kept here; under CLAP the host ends its life through the
// plug-in's destroy().
const clap_plugin_t* createPlugin (const clap_plugin_factory_t*, const clap_host_t* host, const char* pluginId)
{
    if (host == nullptr || pluginId == nullptr || std::strcmp (pluginId, kDescriptor.id) != 0
        || ! clap_version_is_compatible (host->clap_version))
        return nullptr;

    return (new ClapPluginInstance (host, &kDescriptor))->getClapPlugin();
}

// Static like the descriptor, so the pointers handed to the host stay valid while the module is
// loaded.
const clap_plugin_factory_t kFactory { getPluginCount, getPluginDescriptor, createPlugin };

bool entryInit (const char*)
{
    return true;
}

void entryDeinit() {}

// Compares the text, not the address, because the host passes its own copy of the identifier. Any
// other factory type gets null.
const void* entryGetFactory (const char* factoryId)
{
    return (factoryId != nullptr && std::strcmp (factoryId, CLAP_PLUGIN_FACTORY_ID) == 0) ? &kFactory : nullptr;
}
} // namespace

// declared extern "C" and exported by clap/entry.h
const clap_plugin_entry_t clap_entry { CLAP_VERSION_INIT, entryInit, entryDeinit, entryGetFactory };
