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
    auto result = DocumentReader::readFile (file, DocumentReader::AttributeOrder::asWritten, kLimits);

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

juce::XmlElement* StandaloneSettingsFile::findValue (const juce::XmlElement& store, const juce::String& key)
{
    for (auto* value : store.getChildWithTagNameIterator (kValueTag))
        if (value->getStringAttribute (kNameAttribute) == key)
            return value;

    return nullptr;
}

juce::XmlElement& StandaloneSettingsFile::clearedValue (juce::XmlElement& store, const juce::String& key)
{
    auto* value = findValue (store, key);

    if (value == nullptr)
        value = store.createNewChildElement (kValueTag);

    value->removeAllAttributes();
    value->deleteAllChildElements();
    value->setAttribute (kNameAttribute, key);
    return *value;
}

const juce::XmlElement* StandaloneSettingsFile::getXml (const juce::String& key) const
{
    const auto* value = findValue (document, key);
    return value != nullptr ? value->getFirstChildElement() : nullptr;
}

juce::String StandaloneSettingsFile::getText (const juce::String& key) const
{
    const auto* value = findValue (document, key);
    return value != nullptr && value->getFirstChildElement() == nullptr ? value->getStringAttribute (kTextAttribute)
                                                                        : juce::String();
}

void StandaloneSettingsFile::setXml (const juce::String& key, const juce::XmlElement& xml)
{
    clearedValue (document, key).addChildElement (new juce::XmlElement (xml));
    clearedValue (ownValues, key).addChildElement (new juce::XmlElement (xml));
}

void StandaloneSettingsFile::setXml (const juce::String& key, const juce::XmlElement& xml, const KnownNames& known)
{
    auto merged = std::make_unique<juce::XmlElement> (xml);

    if (const auto* earlier = getXml (key); earlier != nullptr && earlier->getTagName() == xml.getTagName())
    {
        for (int i = 0; i < earlier->getNumAttributes(); ++i)
        {
            const auto name = earlier->getAttributeName (i);

            if (! known.attributes.contains (name) && ! merged->hasAttribute (name))
                merged->setAttribute (name, earlier->getAttributeValue (i));
        }

        for (const auto* child : earlier->getChildIterator())
            if (child->isTextElement() || ! known.childTags.contains (child->getTagName()))
                merged->addChildElement (new juce::XmlElement (*child));
    }

    clearedValue (document, key).addChildElement (merged.release());
    clearedValue (ownValues, key).addChildElement (new juce::XmlElement (xml));
}

void StandaloneSettingsFile::setText (const juce::String& key, const juce::String& text)
{
    clearedValue (document, key).setAttribute (kTextAttribute, text);
    clearedValue (ownValues, key).setAttribute (kTextAttribute, text);
}

std::optional<juce::MemoryBlock> StandaloneSettingsFile::writable (juce::XmlElement& store)
{
    // A device name may carry characters XML cannot hold; written raw they would make the whole
    // file unreadable at the next start.
    DocumentWriter::makeHoldable (store);

    juce::MemoryOutputStream text;
    store.writeTo (text, juce::XmlElement::TextFormat());

    // The reader that reads the file at the next start, within the same limits.
    if (DocumentReader::parse (text.getData(), text.getDataSize(), DocumentReader::AttributeOrder::asWritten, kLimits).document == nullptr)
        return std::nullopt;

    return text.getMemoryBlock();
}

juce::Result StandaloneSettingsFile::save()
{
    if (file == juce::File())
        return juce::Result::fail ("no settings file");

    auto outcome = juce::Result::ok();

    if (fileLeftInPlace)
    {
        outcome = juce::Result::fail (kKeptInPlaceReason);
    }
    else
    {
        auto bytes = writable (document);

        if (! bytes.has_value())
        {
            // What grew past the limits is what this program does not know: the keys and parts
            // kept from the file. What it set itself is bounded; only that is written.
            bytes = writable (ownValues);

            if (bytes.has_value())
                document = ownValues;
        }

        outcome = ! bytes.has_value() ? juce::Result::fail (kTooLargeReason)
                                      : FileReplacer::replaceContents (file, [&bytes] (juce::OutputStream& out)
                                        {
                                            return out.write (bytes->getData(), bytes->getSize());
                                        });
    }

    // The session is the user's: a failure reaches the window.
    SaveFailures::told (file, outcome);
    return outcome;
}

} // namespace orbel
