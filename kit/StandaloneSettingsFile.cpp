#include "kit/StandaloneSettingsFile.h"

#include "core/DocumentReader.h"
#include "core/DocumentWriter.h"
#include "core/FileReplacer.h"
#include "core/RefusedFiles.h"
#include "core/SaveFailures.h"

namespace orbel
{

namespace
{
constexpr const char* kOtherDocument = "not a settings document";
} // namespace

StandaloneSettingsFile::StandaloneSettingsFile (const juce::File& fileToUse) : file (fileToUse)
{
    auto result = DocumentReader::readFile (file);

    if (result.document != nullptr && result.document->hasTagName (kRootTag))
    {
        document = std::move (*result.document);
        return;
    }

    // An empty file holds nothing to keep. Anything else that is there is the user's and is kept
    // beside the file that the next save writes (a missing file is simply absent).
    if (result.outcome != DocumentReader::Outcome::empty)
    {
        const auto reason = result.document != nullptr ? juce::String (kOtherDocument)
                                                       : juce::String (DocumentReader::describe (result.outcome));
        fileLeftInPlace = RefusedFiles::setAside (file, reason) == RefusedFiles::Fate::leftInPlace;
    }
}

StandaloneSettingsFile::~StandaloneSettingsFile() = default;

juce::XmlElement* StandaloneSettingsFile::findValue (const juce::String& key) const
{
    for (auto* value : document.getChildWithTagNameIterator (kValueTag))
        if (value->getStringAttribute (kNameAttribute) == key)
            return value;

    return nullptr;
}

juce::XmlElement& StandaloneSettingsFile::clearedValue (const juce::String& key)
{
    auto* value = findValue (key);

    if (value == nullptr)
        value = document.createNewChildElement (kValueTag);

    value->removeAllAttributes();
    value->deleteAllChildElements();
    value->setAttribute (kNameAttribute, key);
    return *value;
}

const juce::XmlElement* StandaloneSettingsFile::getXml (const juce::String& key) const
{
    const auto* value = findValue (key);
    return value != nullptr ? value->getFirstChildElement() : nullptr;
}

juce::String StandaloneSettingsFile::getText (const juce::String& key) const
{
    const auto* value = findValue (key);
    return value != nullptr && value->getFirstChildElement() == nullptr ? value->getStringAttribute (kTextAttribute)
                                                                        : juce::String();
}

void StandaloneSettingsFile::setXml (const juce::String& key, const juce::XmlElement& xml)
{
    clearedValue (key).addChildElement (new juce::XmlElement (xml));
}

void StandaloneSettingsFile::setText (const juce::String& key, const juce::String& text)
{
    clearedValue (key).setAttribute (kTextAttribute, text);
}

juce::Result StandaloneSettingsFile::save()
{
    if (file == juce::File())
        return juce::Result::fail ("no settings file");

    // A device name may carry characters XML cannot hold; written raw they would make the whole
    // file unreadable at the next start.
    DocumentWriter::makeHoldable (document);

    const auto outcome = fileLeftInPlace ? juce::Result::fail (kKeptInPlaceReason)
                                         : FileReplacer::replaceContents (file, [this] (juce::OutputStream& out)
                                           {
                                               document.writeTo (out, juce::XmlElement::TextFormat());
                                               return true;
                                           });

    // The session is the user's: a failure reaches the window.
    SaveFailures::told (file, outcome);
    return outcome;
}

} // namespace orbel
