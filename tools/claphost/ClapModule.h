#pragma once

#include <clap/entry.h>
#include <clap/plugin-factory.h>

#include <string>

/** A .clap file loaded with dlopen (RTLD_NOW), its entry initialised and its plug-in factory. */
class ClapModule
{
public:
    ClapModule() = default;
    ~ClapModule();

    ClapModule (const ClapModule&) = delete;
    ClapModule& operator= (const ClapModule&) = delete;

    /** Returns false and fills error when the file cannot be loaded or has no usable entry. */
    bool load (const std::string& absolutePath, std::string& error);

    /** Calls the entry's deinit and dlclose; returns false when dlclose reports an error. */
    bool unload (std::string& error);

    const clap_plugin_factory_t* getFactory() const noexcept { return factory; }

private:
    void* handle = nullptr;
    const clap_plugin_entry_t* entry = nullptr;
    const clap_plugin_factory_t* factory = nullptr;
    bool entryInitialised = false;
};
