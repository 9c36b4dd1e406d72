#include "core/MidiLearnMap.h"

#include "core/DocumentReader.h"
#include "core/DocumentWriter.h"
#include "core/NumberText.h"
#include "core/SaveFailures.h"

namespace
{
/** Status nibble of a MIDI control-change message. */
constexpr juce::uint8 kControlChangeStatus = 0xb0;
/** Largest controller value; a value v moves its parameter to v / 127. */
constexpr float kMaxControllerValue = 127.0f;
/** Packing base of a pending learn: a controller byte is below 256 even when it is malformed. */
constexpr int kPackBase = 256;

bool isController (int number) noexcept { return number >= 0 && number < MidiLearnMap::kNumControllers; }
} // namespace

MidiLearnMap::MidiLearnMap (juce::AudioProcessor& ownerToUse, const juce::String& productName, const juce::String& makerName)
    : owner (ownerToUse),
      settings (productName, makerName)
{
    for (auto& entry : parameterForController)
        entry.store (kNone);

    resizeParameterTable();
}

MidiLearnMap::~MidiLearnMap()
{
    stopTimer();

    if (fileDirty.load())
        saveMidiLearnFile();
}

void MidiLearnMap::resizeParameterTable()
{
    const int newSize = owner.getParameters().size();
    auto table = std::make_unique<std::atomic<int>[]> ((size_t) newSize);

    for (int p = 0; p < newSize; ++p)
        table[(size_t) p].store (p < numParameters ? controllerForParameter[(size_t) p].load() : kNone);

    controllerForParameter = std::move (table);
    numParameters = newSize;
}

//==============================================================================
void MidiLearnMap::acquireWriter() noexcept
{
    // Only the message thread waits here, and the audio thread holds the tables for a handful of
    // atomic stores at most.
    while (! tryAcquireWriter())
        juce::Thread::yield();
}

bool MidiLearnMap::tryAcquireWriter() noexcept
{
    if (writerBusy.exchange (true))
        return false;

    beginChange();
    return true;
}

void MidiLearnMap::releaseWriter() noexcept
{
    for (;;)
    {
        applyPendingLearn();
        endChange();
        writerBusy.store (false);

        // The audio thread stores its learn before it tries the tables; had it failed because we
        // still held them, we see its learn here. If someone else took the tables meanwhile, they
        // will apply it when they let go.
        if (pendingLearn.load() == kNone || ! tryAcquireWriter())
            return;
    }
}

bool MidiLearnMap::applyPendingLearn() noexcept
{
    const int packed = pendingLearn.exchange (kNone);

    if (packed == kNone)
        return false;

    applyBindingRule (packed / kPackBase, packed % kPackBase);
    fileDirty.store (true);
    return true;
}

void MidiLearnMap::applyBindingRule (int p, int c) noexcept
{
    if (p < 0 || p >= numParameters)
        return;

    const int old = controllerForParameter[(size_t) p].load();
    if (isController (old))
        parameterForController[(size_t) old].store (kNone);

    if (! isController (c))
    {
        controllerForParameter[(size_t) p].store (kNone);
    }
    else
    {
        const int q = parameterForController[(size_t) c].load();
        if (q >= 0 && q < numParameters)
            controllerForParameter[(size_t) q].store (kNone); // the controller leaves its old parameter

        controllerForParameter[(size_t) p].store (c);
        parameterForController[(size_t) c].store (p);
    }

    changed.store (true);
}

void MidiLearnMap::clearAllEntries() noexcept
{
    for (int p = 0; p < numParameters; ++p)
        controllerForParameter[(size_t) p].store (kNone);
    for (auto& entry : parameterForController)
        entry.store (kNone);
}

//==============================================================================
void MidiLearnMap::setBinding (int parameterIndex, int controller)
{
    if (parameterIndex < 0 || parameterIndex >= numParameters)
        return;

    acquireWriter();
    applyBindingRule (parameterIndex, controller);
    releaseWriter();

    saveMidiLearnFile();
}

void MidiLearnMap::clearBinding (int parameterIndex)
{
    setBinding (parameterIndex, kNone);
}

void MidiLearnMap::setBindingsFromChunk (const std::vector<int>& controllerForEachParameter)
{
    acquireWriter();
    for (int p = 0; p < numParameters; ++p)
        applyBindingRule (p, p < (int) controllerForEachParameter.size() ? controllerForEachParameter[(size_t) p] : kNone);
    changed.store (true);
    releaseWriter();

    saveMidiLearnFile();
}

void MidiLearnMap::arm (int parameterIndex) noexcept
{
    const bool valid = parameterIndex >= 0 && parameterIndex < numParameters;
    armedParameter.store (valid ? parameterIndex : kNone);

    // The timer watches for the learn until it is written (timerCallback stops it).
    if (valid && ! isTimerRunning())
        startTimer (kFileCheckIntervalMs);
}

//==============================================================================
// Audio thread: no allocation, no file I/O, no waiting (the tables are only tried).
void MidiLearnMap::learnAndPlay (const juce::MidiBuffer& midi) noexcept
{
    const auto& parameters = owner.getParameters();

    for (const auto event : midi)
    {
        // Read the raw bytes: building a juce::MidiMessage could allocate for a long system message.
        if (event.numBytes < 3 || (event.data[0] & 0xf0) != kControlChangeStatus)
            continue;

        const int controller = event.data[1];
        const int value = event.data[2];

        // 1. Learn: take the armed parameter (an arm made meanwhile is kept for the next message).
        int armed = armedParameter.load();
        if (armed != kNone)
        {
            learning.fetch_add (1); // before the parameter is taken: the timer keeps watching

            if (armedParameter.compare_exchange_strong (armed, kNone))
            {
                if (tryAcquireWriter())
                {
                    applyPendingLearn(); // an older learn goes first, so the newer one wins a shared controller
                    applyBindingRule (armed, controller);
                    releaseWriter();
                    fileDirty.store (true);
                }
                else
                {
                    int empty = kNone;
                    if (pendingLearn.compare_exchange_strong (empty, armed * kPackBase + controller))
                    {
                        fileDirty.store (true);
                        // The holder may have let go between the try and the store.
                        if (tryAcquireWriter())
                            releaseWriter();
                    }
                    else
                    {
                        // An earlier learn still waits: stay armed and learn from the next message.
                        int none = kNone;
                        armedParameter.compare_exchange_strong (none, armed);
                    }
                }
            }

            learning.fetch_sub (1); // after fileDirty is raised
        }

        // 2. Play.
        if (! isController (controller))
            continue;

        int p = parameterForController[(size_t) controller].load();

        // A learn not yet in the tables counts already: its controller drives its parameter, and
        // the parameter's previous controller no longer does.
        const int pending = pendingLearn.load();
        if (pending != kNone)
        {
            if (pending % kPackBase == controller)
                p = pending / kPackBase;
            else if (pending / kPackBase == p)
                p = kNone;
        }

        if (p >= 0 && p < parameters.size())
            parameters.getUnchecked (p)->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, (float) value / kMaxControllerValue));
    }
}

//==============================================================================
int MidiLearnMap::getControllerFor (int parameterIndex) const noexcept
{
    if (parameterIndex < 0 || parameterIndex >= numParameters)
        return kNone;

    return controllerForParameter[(size_t) parameterIndex].load();
}

int MidiLearnMap::getParameterFor (int controller) const noexcept
{
    return isController (controller) ? parameterForController[(size_t) controller].load() : kNone;
}

MidiLearnMap::Tables MidiLearnMap::snapshot() const
{
    Tables tables;
    tables.controllerForParameter.resize ((size_t) numParameters);

    for (;;)
    {
        const auto before = sequence.load();

        if ((before & 1u) == 0)
        {
            for (int p = 0; p < numParameters; ++p)
                tables.controllerForParameter[(size_t) p] = controllerForParameter[(size_t) p].load();
            for (size_t c = 0; c < parameterForController.size(); ++c)
                tables.parameterForController[c] = parameterForController[c].load();

            if (sequence.load() == before)
                return tables;
        }

        juce::Thread::yield();
    }
}

//==============================================================================
juce::String MidiLearnMap::attributeNameFor (const juce::AudioProcessorParameter& parameter)
{
    return parameter.getName (kMaxNameLength).removeCharacters (" ");
}

bool MidiLearnMap::loadMidiLearnMap()
{
    // Only a regular file of bounded size is read, and only a document the reader accepts.
    const auto document = DocumentReader::readFile (getMidiLearnFile()).document;
    if (document == nullptr)
        return false;

    // Read every value first, so that the tables are held only for the stores.
    const auto& parameters = owner.getParameters();
    const int count = juce::jmin (numParameters, parameters.size());
    std::vector<int> wanted ((size_t) count, kNone);
    bool anyAccepted = false;

    for (int p = 0; p < count; ++p)
    {
        const auto name = attributeNameFor (*parameters.getUnchecked (p));
        if (document->hasAttribute (name))
        {
            const int controller = NumberText::integerAttribute (*document, name, kNone);
            if (controller >= 0) // negative values are skipped; above 127 unbinds
            {
                wanted[(size_t) p] = controller;
                anyAccepted = true;
            }
        }
    }

    acquireWriter();
    clearAllEntries();
    for (int p = 0; p < count; ++p)
        if (wanted[(size_t) p] >= 0)
            applyBindingRule (p, wanted[(size_t) p]);
    changed.store (true);
    releaseWriter();

    // One write leaves the file holding exactly the accepted bindings.
    if (anyAccepted)
        saveMidiLearnFile();

    return true;
}

bool MidiLearnMap::saveMidiLearnFile()
{
    const juce::ScopedLock sl (fileLock);

    // Lowered before the picture is taken: a learn made after this point raises it again.
    fileDirty.store (false);
    const auto tables = snapshot();

    juce::XmlElement root (getRootTag());
    const auto& parameters = owner.getParameters();
    const int count = juce::jmin (numParameters, parameters.size());

    for (int p = 0; p < count; ++p)
    {
        const int controller = tables.controllerForParameter[(size_t) p];
        if (isController (controller))
            root.setAttribute (attributeNameFor (*parameters.getUnchecked (p)), controller);
    }

    DocumentWriter::makeHoldable (root);
    const auto text = root.toString(); // default text format: XML header, CRLF line ends

    const auto file = getMidiLearnFile();
    const auto written = orbel::GlobalSettings::replaceFileContents (file, [&text] (juce::OutputStream& out)
    {
        return out.writeText (text, false, false, "\r\n"); // 8-bit text, no byte-order mark
    });

    // The bindings are the user's: a failure reaches the window.
    orbel::SaveFailures::told (file, written);

    numFileWrites.fetch_add (1);
    lastFileWriter.store (juce::Thread::getCurrentThreadId());
    return written.wasOk();
}

void MidiLearnMap::timerCallback()
{
    numFileChecks.fetch_add (1);

    // Read in this order: a learn counts in `learning` from before it takes the armed parameter
    // until after it raised fileDirty, so when nothing is armed or being learned, a flag read
    // afterwards that is down means there is nothing left to write. The file's own writes lower
    // the flag only on this thread, before they read the tables.
    const bool watching = armedParameter.load() != kNone || learning.load() != 0 || pendingLearn.load() != kNone;

    if (fileDirty.load())
        saveMidiLearnFile();
    else if (! watching)
        stopTimer(); // nothing to look for until the next arm
}
