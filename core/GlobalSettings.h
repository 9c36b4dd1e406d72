#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace orbel
{

/** Per-user folders and the two per-user settings stores.

    The product store (settings of this product) and the maker-wide store (settings shared by all of
    the maker's products) are small XML documents with one attribute per key. Each is loaded at first
    use (sorted by key), read and written through typed getters and setters, and saved as a whole.
    Every owner keeps its own copy of the documents in memory; the last save wins for the whole file.
    A store file that the reader refuses gives an empty store and is first set aside beside the
    new one (RefusedFiles), so that no save destroys the keys it held. A failed save of a store
    reaches the open window through SaveFailures.

    Message thread only, except the path getters, which any thread may call.
*/
class GlobalSettings
{
public:
    /** Names as the owner spells them; spaces are removed. */
    GlobalSettings (const juce::String& productName, const juce::String& makerName);
    ~GlobalSettings();

    const juce::String& getProductName() const noexcept { return productName; }
    const juce::String& getMakerName() const noexcept { return makerName; }

    //==============================================================================
    // Folders (each one is created when missing, except the default samples folder)
    juce::File getDataFolder() const;
    juce::File getPresetsFolder() const;
    juce::File getSettingsFolder() const;
    juce::File getTempFolder() const;
    juce::File getNewsFolder() const;
    juce::File getLanguagesFolder (bool shared) const;
    juce::File getDefaultSamplesFolder() const;
    juce::File getSamplesFolder();

    // Files (their folder is created, the file is not)
    juce::File getProductSettingsFile() const;
    juce::File getMakerSettingsFile() const;
    juce::File getMidiLearnFile() const;
    juce::File getProductVcsFile() const;
    juce::File getNewsFile() const;
    static juce::File getPluginFile();

    //==============================================================================
    // The stores
    juce::XmlElement* loadProductSettings (bool sort);
    bool saveProductSettings();
    juce::XmlElement* loadMakerSettings (bool sort);
    bool saveMakerSettings();

    // Numbers that are malformed, not finite or too large for their type read as the default.
    juce::String getString (const juce::String& key, const juce::String& defaultValue = {});
    bool getBool (const juce::String& key, bool defaultValue);
    int getInt (const juce::String& key, int defaultValue);
    double getDouble (const juce::String& key, double defaultValue);

    void setString (const juce::String& key, const juce::String& value, bool saveNow);
    void setInt (const juce::String& key, int value, bool saveNow);
    void setDouble (const juce::String& key, double value, bool saveNow);

    juce::String getMakerString (const juce::String& key, const juce::String& defaultValue = {});
    bool getMakerBool (const juce::String& key, bool defaultValue);
    int getMakerInt (const juce::String& key, int defaultValue);
    double getMakerDouble (const juce::String& key, double defaultValue);

    void setMakerString (const juce::String& key, const juce::String& value, bool saveNow);
    void setMakerInt (const juce::String& key, int value, bool saveNow);
    void setMakerDouble (const juce::String& key, double value, bool saveNow);

    /** "CustomSamplesPath" of the product store, cut at the first "||"; the cleaned text is saved back. */
    juce::String getCustomSamplesPath();

    //==============================================================================
    /** The processor's share of the global settings: what it reads at construction and what the
        window's settings save writes back. Values read from the stores are kept in range. */
    struct ProcessorValues
    {
        bool leftHandedMouse = false;
        double windowScale = 1.0;
        int gainBoost = 0;
        bool updateCustomWaves = true;
        int midiChannel = -1; // -1 = every channel; only a standalone build reads or writes it
        bool helpTourDone = false;
        float brightness = 0.0f;
        float contrast = 0.0f;
    };

    /** Reloads both stores (sorted) and reads the processor's values from them, clamped. */
    ProcessorValues readProcessorValues (bool standaloneBuild);

    /** Reloads the product store (sorted), sets the seven product keys from the values and saves
        the store once. Keys that another owner saved since survive. */
    bool saveProcessorValues (const ProcessorValues& values, bool standaloneBuild);

    //==============================================================================
    /** Writes a file whole into a hidden temporary file beside it and moves that over the target
        once every byte is on the disk, so readers see either the old or the new contents, never
        a part. A link is written through; a read-only file is refused (FileReplacer). A failure
        says why. */
    static juce::Result replaceFileContents (const juce::File& target,
                                             const std::function<bool (juce::OutputStream&)>& writeContents);

    /** Why a store is not saved when a file it could not read is still in its place. */
    static constexpr const char* keptInPlaceReason = "a file that could not be read is in its place and is kept as it is";

    // Product-store keys
    static constexpr const char* windowSizeKey = "WindowSize";
    static constexpr const char* gainBoostKey = "GainBoost";
    static constexpr const char* updateCustomWavesKey = "UpdateCustomWaves";
    static constexpr const char* midiChannelKey = "MIDIchannel";
    static constexpr const char* helpTourDoneKey = "HelpTourDone";
    static constexpr const char* brightnessKey = "Brightness";
    static constexpr const char* contrastKey = "Contrast";
    static constexpr const char* customSamplesPathKey = "CustomSamplesPath";

    // Maker-store keys read here and by the options menu
    static constexpr const char* leftHandedMouseKey = "VL-LHMouse";
    static constexpr const char* notificationsKey = "VL-pn1";
    static constexpr const char* accelerateGuiKey = "VL-AccelerateGUI";

    // Ranges of the values read into the processor
    static constexpr double minWindowScale = 0.5; // editor scale factor
    static constexpr double maxWindowScale = 2.0;
    static constexpr int maxGainBoost = 4; // steps of 3 dB
    static constexpr double maxSkinAdjust = 0.5; // brightness and contrast lie in -0.5 .. 0.5
    static constexpr int numMidiChannels = 16;

private:
    juce::String getProductRootTag() const;
    juce::String getMakerRootTag() const;
    juce::XmlElement& productDocument();
    juce::XmlElement& makerDocument();

    /** The store's document; a refused file is set aside (RefusedFiles) and gives an empty store.
        `fileLeftInPlace` tells that a refused file could not be set aside: it is not written over. */
    static std::unique_ptr<juce::XmlElement> readStore (const juce::File& file, const juce::String& rootTag, bool sort,
                                                        bool& fileLeftInPlace);
    /** Writes the store (unless a refused file is left in its place) and tells SaveFailures. */
    static bool writeStore (juce::XmlElement& document, const juce::File& file, bool fileLeftInPlace);

    juce::String productName;
    juce::String makerName;
    std::unique_ptr<juce::XmlElement> productSettings; // null until loaded
    std::unique_ptr<juce::XmlElement> makerSettings;   // null until loaded
    // A refused store file that could not be set aside: saves leave it alone.
    bool productFileLeftInPlace = false;
    bool makerFileLeftInPlace = false;

    JUCE_DECLARE_NON_COPYABLE (GlobalSettings)
};

} // namespace orbel
