// The framework's web-browser helper runs in a forked child of the host and enters through this
// function; hosts and tools look for it by its plain name in the plug-in's exports.
namespace juce
{
int juce_gtkWebkitMain (int argc, const char* argv[]);
}

extern "C" __attribute__ ((visibility ("default"))) int juce_gtkWebkitMain (int argc, const char* argv[])
{
    return juce::juce_gtkWebkitMain (argc, argv);
}
