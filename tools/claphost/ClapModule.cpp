/*
 * Opens a plug-in library, initialises its CLAP entry and fetches the factory that plug-ins are
 * created from. A load that fails part way leaves what it opened in the members, and unload, which
 * the destructor also runs, undoes just the steps that were reached.
 */
#include "ClapModule.h"

#include <dlfcn.h>

ClapModule::~ClapModule()
{
    std::string ignored;
    unload (ignored);
}

bool ClapModule::load (const std::string& absolutePath, std::string& error)
{
    if (absolutePath.empty() || absolutePath.front() != '/')
    {
        error = "plug-in path must be absolute: " + absolutePath;
        return false;
    }

    handle = dlopen (absolutePath.c_str(), RTLD_NOW | RTLD_LOCAL);

    if (handle == nullptr)
    {
        const char* message = dlerror();
        error = std::string ("dlopen failed: ") + (message != nullptr ? message : "?");
        return false;
    }

    entry = static_cast<const clap_plugin_entry_t*> (dlsym (handle, "clap_entry"));

    if (entry == nullptr)
    {
        error = "no clap_entry symbol";
        return false;
    }

    if (! clap_version_is_compatible (entry->clap_version))
    {
        error = "incompatible CLAP version in clap_entry";
        return false;
    }

    if (entry->init == nullptr || ! entry->init (absolutePath.c_str()))
    {
        error = "clap_entry.init failed";
        return false;
    }

    // Set only once init has succeeded, so that unload never calls deinit on an entry whose init
    // failed.
    entryInitialised = true;
    factory = static_cast<const clap_plugin_factory_t*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID));

    if (factory == nullptr)
    {
        error = "no plug-in factory";
        return false;
    }

    return true;
}

bool ClapModule::unload (std::string& error)
{
    // deinit is code inside the library, so it has to run before dlclose can unmap it.
    if (entryInitialised && entry != nullptr && entry->deinit != nullptr)
        entry->deinit();

    // These pointers lead into the library; cleared, they make getFactory return null and a second
    // unload do nothing and return true.
    entryInitialised = false;
    entry = nullptr;
    factory = nullptr;

    if (handle == nullptr)
        return true;

#if defined(__SANITIZE_ADDRESS__)
    // LeakSanitizer reports at exit and cannot name the code of a module closed before then:
    // keep it mapped so that its reports (and their suppressions) still work
    handle = nullptr;
    return true;
#endif

    const auto result = dlclose (handle);
    handle = nullptr;

    if (result != 0)
    {
        const char* message = dlerror();
        error = std::string ("dlclose failed: ") + (message != nullptr ? message : "?");
        return false;
    }

    return true;
}
