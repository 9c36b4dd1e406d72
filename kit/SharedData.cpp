#include "kit/SharedData.h"

#include "kit/DeferredImage.h"
#include "kit/EmbeddedResources.h"
#include "kit/KnobStrip.h"

#include <cstring>

namespace
{
// The store's thread is named after the product.
constexpr const char* kThreadName = "ZaplingGraphicUpdate";

// The picture of each slot by name: an embedded file, or a knob strip drawn by code
// (orbel::KnobStrip); nullptr marks the two slots that stay empty. The LFO pictures sit in
// the order 1, 2, 5, 6, 3, 4.
constexpr std::array<const char*, SharedData::numSlots> kSlotFiles {
    "background.png",        nullptr,           "knob_grey_bi.png",    "knob_green.png",
    "knob_blue.png",         "knob_grey.png",   "knob_yellow.png",     "knob_red.png",
    nullptr,                 "knob_blue_small.png", "knob_blue_small_bi.png", "sync_on.png",
    "sync_off.png",          "button_on.png",   "button_off.png",      "lowpass.png",
    "highpass.png",          "LFO 1.png",       "LFO 2.png",           "LFO 5.png",
    "LFO 6.png",             "LFO 3.png",       "LFO 4.png",           "Seq_Power_On.png",
    "Seq_Power_Off.png",     "BackgroundCover.png", "waveform_box.png", "editor.png",
    "editor_over.png"
};

// Re-tint constants: brightness 1 shifts every channel by 128 levels, contrast 1 is a
// contrast step of 100 in the usual 8-bit contrast-correction factor
// F = 259 (K + 255) / (255 (259 - K)).
constexpr float kBrightnessScale = 128.0f;
constexpr float kContrastScale = 100.0f;
constexpr float kMidLevel = 128.0f;

juce::Image decodeEmbedded (const char* fileName)
{
    int size = 0;

    if (auto* data = orbel::EmbeddedResources::find (fileName, size))
        return juce::ImageFileFormat::loadFrom (data, (size_t) size);

    return {}; // a missing picture leaves its slot empty
}

/** The pixel size of an embedded PNG picture, read from its header; empty when the file
    is missing or is not a PNG. */
juce::Rectangle<int> embeddedPngSize (const char* fileName)
{
    // The signature, then the header chunk: length, "IHDR", width and height (big-endian).
    constexpr unsigned char signature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    constexpr int headerEnd = 24;
    int size = 0;
    const auto* data = reinterpret_cast<const unsigned char*> (orbel::EmbeddedResources::find (fileName, size));

    if (data == nullptr || size < headerEnd || std::memcmp (data, signature, sizeof (signature)) != 0
        || std::memcmp (data + 12, "IHDR", 4) != 0)
        return {};

    auto read32 = [] (const unsigned char* p) { return (int) juce::ByteOrder::bigEndianInt (p); };
    return { read32 (data + 16), read32 (data + 20) };
}

/** Tints the pixels in place (see SharedData::applyBrightnessContrast). */
void tintPixels (const juce::Image::BitmapData& pixels, float tintBrightness, float tintContrast)
{
    // A single-channel image has no colour to tint.
    if (pixels.pixelFormat == juce::Image::SingleChannel)
        return;

    const float shift = kBrightnessScale * tintBrightness;
    const float k = kContrastScale * tintContrast;
    const float factor = 259.0f * (k + 255.0f) / (255.0f * (259.0f - k));

    // Every channel value maps through the same formula, so build it once as a table.
    // The comparisons are ordered so that a value that is not a number becomes 0.
    std::array<juce::uint8, 256> table {};

    for (size_t v = 0; v < table.size(); ++v)
    {
        const float tinted = ((float) v - kMidLevel) * factor + kMidLevel + shift;

        if (tinted > 255.0f)
            table[v] = 255;
        else if (tinted > 0.0f)
            table[v] = (juce::uint8) (int) tinted;
        else
            table[v] = 0;
    }

    const bool hasAlpha = pixels.pixelFormat == juce::Image::ARGB;

    for (int y = 0; y < pixels.height; ++y)
    {
        auto* line = pixels.getLinePointer (y);

        for (int x = 0; x < pixels.width; ++x)
        {
            auto* pixelData = line + x * pixels.pixelStride;

            if (hasAlpha)
            {
                // Stored premultiplied: tint the un-premultiplied colour, keep alpha.
                auto& pixel = *reinterpret_cast<juce::PixelARGB*> (pixelData);
                const auto alpha = pixel.getAlpha();

                if (alpha == 255)
                {
                    // Opaque: stored values are the colour itself.
                    pixel.setARGB (255, table[pixel.getRed()], table[pixel.getGreen()], table[pixel.getBlue()]);
                }
                else if (alpha == 0)
                {
                    // Fully transparent stays all zero, as premultiplying by 0 makes it.
                    pixel.setARGB (0, 0, 0, 0);
                }
                else
                {
                    auto colour = pixel.getUnpremultiplied();
                    colour.setARGB (alpha, table[colour.getRed()], table[colour.getGreen()], table[colour.getBlue()]);
                    colour.premultiply();
                    pixel = colour;
                }
            }
            else
            {
                auto& pixel = *reinterpret_cast<juce::PixelRGB*> (pixelData);
                pixel.setARGB (255, table[pixel.getRed()], table[pixel.getGreen()], table[pixel.getBlue()]);
            }
        }
    }
}

bool isTinted (float tintBrightness, float tintContrast)
{
    return tintBrightness != 0.0f || tintContrast != 0.0f;
}

void tintArea (juce::Image& image, juce::Rectangle<int> area, float tintBrightness, float tintContrast)
{
    if (isTinted (tintBrightness, tintContrast) && ! area.isEmpty())
        tintPixels (juce::Image::BitmapData (image, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                             juce::Image::BitmapData::readWrite),
                    tintBrightness, tintContrast);
}

/** A knob strip whose frames are drawn, and tinted, when they are first shown. */
juce::Image deferredKnobStrip (const orbel::KnobStrip::Look& look, float tintBrightness, float tintContrast)
{
    using orbel::KnobStrip;

    return orbel::DeferredImage::create (juce::Image::ARGB, KnobStrip::frameSize,
                                         KnobStrip::frameSize * KnobStrip::frameCount, KnobStrip::frameSize,
                                         [look, tintBrightness, tintContrast] (juce::Image& strip, juce::Rectangle<int> frame)
                                         {
                                             KnobStrip::drawFrameInStrip (strip, look, frame.getY() / KnobStrip::frameSize);
                                             tintArea (strip, frame, tintBrightness, tintContrast);
                                         });
}

/** An embedded picture that is decoded, and tinted, when it is first drawn. */
juce::Image deferredPicture (const char* fileName, float tintBrightness, float tintContrast)
{
    const auto size = embeddedPngSize (fileName);

    if (size.isEmpty())
        return {};

    return orbel::DeferredImage::create (juce::Image::ARGB, size.getWidth(), size.getHeight(), size.getHeight(),
                                         [fileName, tintBrightness, tintContrast] (juce::Image& target, juce::Rectangle<int> area)
                                         {
                                             const auto decoded = decodeEmbedded (fileName);

                                             // Over the transparent start, a plain draw copies the pixels as they are.
                                             {
                                                 juce::Graphics g (target);
                                                 g.drawImageAt (decoded, 0, 0);
                                             }

                                             tintArea (target, area, tintBrightness, tintContrast);
                                         });
}

bool isKnobStrip (int slot, orbel::KnobStrip::Look& look)
{
    return kSlotFiles[(size_t) slot] != nullptr && orbel::KnobStrip::findLook (kSlotFiles[(size_t) slot], look);
}

// Shown only while a panel is open over the main panel: made when it is first drawn.
bool isDeferredPicture (int slot)
{
    return slot == SharedData::backgroundCoverSlot;
}
} // namespace

//==============================================================================
SharedData::SharedData() : juce::Thread (kThreadName)
{
    // Nothing is made here: the pictures are made when a window first needs them.
}

SharedData::~SharedData()
{
    // A running pass notices the request and stops between pictures.
    stopThread (-1);
}

std::shared_ptr<SharedData> SharedData::acquire()
{
    // Process-wide: the weak reference lets a new processor find the store that living
    // processors share; the store dies with its last share.
    static juce::SpinLock lock;
    static std::weak_ptr<SharedData> current;

    const juce::SpinLock::ScopedLockType scopedLock (lock);

    if (auto living = current.lock())
        return living;

    auto created = std::make_shared<SharedData>();
    current = created;
    return created;
}

const char* SharedData::getResourceName (int slot)
{
    if (slot < 0 || slot >= numSlots)
        return nullptr;

    return kSlotFiles[(size_t) slot];
}

juce::Image SharedData::getSkinImage (int slot) const
{
    if (slot < 0 || slot >= numSlots)
        return {};

    const juce::SpinLock::ScopedLockType scopedLock (slotLock);
    return skinImages[(size_t) slot];
}

juce::Image SharedData::getSkinImage (const juce::String& resourceName) const
{
    for (int slot = 0; slot < numSlots; ++slot)
        if (auto* name = kSlotFiles[(size_t) slot]; name != nullptr && resourceName == name)
            return getSkinImage (slot);

    return {};
}

//==============================================================================
void SharedData::makeDeferred (Images& images, float tintBrightness, float tintContrast)
{
    for (int slot = 0; slot < numSlots; ++slot)
    {
        orbel::KnobStrip::Look look;

        if (isKnobStrip (slot, look))
            images[(size_t) slot] = deferredKnobStrip (look, tintBrightness, tintContrast);
        else if (isDeferredPicture (slot))
            images[(size_t) slot] = deferredPicture (kSlotFiles[(size_t) slot], tintBrightness, tintContrast);
    }
}

bool SharedData::makeAll (Images& images, float tintBrightness, float tintContrast) const
{
    const bool abandonable = getCurrentThread() == this;
    makeDeferred (images, tintBrightness, tintContrast);

    for (int slot = 0; slot < numSlots; ++slot)
    {
        if (abandonable && threadShouldExit())
            return false;

        if (images[(size_t) slot].isValid() || kSlotFiles[(size_t) slot] == nullptr)
            continue;

        // Nobody else holds the picture yet: it is tinted in place.
        auto image = decodeEmbedded (kSlotFiles[(size_t) slot]);
        tintArea (image, image.getBounds(), tintBrightness, tintContrast);
        images[(size_t) slot] = std::move (image);
    }

    return true;
}

void SharedData::swapIntoSlots (Images& images, float tintBrightness, float tintContrast)
{
    // The slots and what they are said to hold change together (request lock, then slot lock,
    // as everywhere both are taken).
    const juce::ScopedLock scopedLock (requestLock);

    {
        const juce::SpinLock::ScopedLockType slotsGuard (slotLock);
        skinImages.swap (images);
    }

    slotsFilled = true;
    filledBrightness = tintBrightness;
    filledContrast = tintContrast;

    // The previous pictures (now in images) are released by the caller, outside the locks.
}

void SharedData::loadSkinImages()
{
    const std::lock_guard<std::mutex> passGuard (passMutex);
    Images fresh;
    makeAll (fresh, 0.0f, 0.0f);
    swapIntoSlots (fresh, 0.0f, 0.0f);
}

//==============================================================================
juce::Image SharedData::applyBrightnessContrast (const juce::Image& image, float newBrightness, float newContrast)
{
    if (! image.isValid())
        return {};

    auto result = image.createCopy();
    tintPixels (juce::Image::BitmapData (result, juce::Image::BitmapData::readWrite), newBrightness, newContrast);
    return result;
}

//==============================================================================
bool SharedData::performPass (float tintBrightness, float tintContrast)
{
    Images fresh;

    if (! makeAll (fresh, tintBrightness, tintContrast))
        return false;

    swapIntoSlots (fresh, tintBrightness, tintContrast);
    return true;
}

void SharedData::startRetint (float newBrightness, float newContrast, std::function<void()> completion)
{
    const bool onStoreThread = completion != nullptr;
    bool mustStartThread = false;

    {
        const juce::ScopedLock scopedLock (requestLock);
        brightness.store (newBrightness);
        contrast.store (newContrast);

        if (onStoreThread)
        {
            pendingCompletions.push_back (std::move (completion));

            // A worker already serving requests picks this one up after its current pass.
            if (! workerActive)
                workerActive = mustStartThread = true;
        }
    }

    if (! onStoreThread)
    {
        // Waits for a pass that is already running, then runs its own with the newest values.
        const std::lock_guard<std::mutex> passGuard (passMutex);
        float b, c;
        {
            const juce::ScopedLock scopedLock (requestLock);
            b = brightness.load();
            c = contrast.load();
        }
        performPass (b, c);
        return;
    }

    if (mustStartThread)
        startWorker();
}

void SharedData::startWorker()
{
    // A worker that has just found nothing left to do is returning from run().
    waitForThreadToExit (-1);

    // Should no thread be available, serve the requests here rather than lose them.
    if (! startThread (juce::Thread::Priority::normal))
        run();
}

void SharedData::setPendingTint (float newBrightness, float newContrast)
{
    const juce::ScopedLock scopedLock (requestLock);
    brightness.store (newBrightness);
    contrast.store (newContrast);
}

bool SharedData::slotsAreCurrent() const
{
    return slotsFilled && ! passInFlight && pendingCompletions.empty() && filledBrightness == brightness.load()
           && filledContrast == contrast.load();
}

bool SharedData::areImagesReady() const
{
    const juce::ScopedLock scopedLock (requestLock);
    return slotsAreCurrent();
}

bool SharedData::prepareImages (std::function<void()> completion)
{
    bool mustStartThread = false;

    {
        const juce::ScopedLock scopedLock (requestLock);

        if (slotsAreCurrent())
            return true;

        if (completion == nullptr)
            completion = [] {};

        // A pass already making these very pictures answers this request too: a second
        // window opening while the first one's pictures are made waits for the same pass.
        if (passInFlight && runningBrightness == brightness.load() && runningContrast == contrast.load())
            runningCompletions.push_back (std::move (completion));
        else
            pendingCompletions.push_back (std::move (completion));

        if (! workerActive)
            workerActive = mustStartThread = true;
    }

    if (mustStartThread)
        startWorker();

    return false;
}

std::function<void()> SharedData::guardedBy (juce::Component& component, std::function<void()> action)
{
    return [target = juce::Component::SafePointer<juce::Component> (&component), action = std::move (action)]
    {
        if (target != nullptr && action)
            action();
    };
}

//==============================================================================
SharedData::Viewer::Viewer (SharedData& storeToView) : store (storeToView)
{
    const juce::ScopedLock scopedLock (store.requestLock);
    ++store.viewers;
}

SharedData::Viewer::~Viewer()
{
    bool lastOne = false;

    {
        const juce::ScopedLock scopedLock (store.requestLock);
        lastOne = --store.viewers == 0;
    }

    if (lastOne)
        store.renewDeferredPictures();
}

void SharedData::renewDeferredPictures()
{
    Images fresh;

    {
        // Under the request lock, no pass can fill the slots with other values meanwhile (a
        // pass in flight swaps its own fresh pictures in afterwards). Nothing is drawn here.
        const juce::ScopedLock scopedLock (requestLock);

        if (! slotsFilled || viewers > 0)
            return;

        makeDeferred (fresh, filledBrightness, filledContrast);

        const juce::SpinLock::ScopedLockType slotsGuard (slotLock);

        for (int slot = 0; slot < numSlots; ++slot)
            if (fresh[(size_t) slot].isValid())
                std::swap (skinImages[(size_t) slot], fresh[(size_t) slot]);
    }

    // The old strips and cover (now in fresh) go here, or with the last window's handles.
}

//==============================================================================
void SharedData::setWorkerStepObserver (std::function<void (WorkerStep)> observer)
{
    const juce::ScopedLock scopedLock (requestLock);
    stepObserver = std::move (observer);
}

void SharedData::reachedStep (WorkerStep step)
{
    std::function<void (WorkerStep)> observer;

    {
        const juce::ScopedLock scopedLock (requestLock);
        observer = stepObserver;
    }

    if (observer)
        observer (step);
}

void SharedData::run()
{
    for (;;)
    {
        reachedStep (WorkerStep::waking);
        const std::lock_guard<std::mutex> passGuard (passMutex);
        float b, c;

        {
            const juce::ScopedLock scopedLock (requestLock);

            // Nothing is left: the worker ends, as the last thing it does. A request from now on
            // starts a new one (waiting for this thread only while it returns).
            if (pendingCompletions.empty() || threadShouldExit())
            {
                workerActive = false;
                return;
            }

            // The newest requested values, read once: later requests cannot change this pass.
            runningCompletions.swap (pendingCompletions);
            passInFlight = true;
            runningBrightness = b = brightness.load();
            runningContrast = c = contrast.load();
        }

        reachedStep (WorkerStep::passStarting);
        const bool finished = performPass (b, c);
        reachedStep (WorkerStep::passMade);
        std::vector<std::function<void()>> completions;

        {
            const juce::ScopedLock scopedLock (requestLock);
            passInFlight = false;
            completions.swap (runningCompletions);

            // A pass abandoned because the store is going away has nothing to report.
            if (! finished)
            {
                workerActive = false;
                return;
            }
        }

        // The pass no longer counts as running: a completion that asks whether the pictures
        // are ready hears yes, unless more has been asked for since. The worker itself stays
        // active until it finds nothing left at the top of the loop, so that a request made
        // from now on is picked up there and never has to wait for this thread to end.
        reachedStep (WorkerStep::handedOver);

        // Delivered on the message thread, never here: a completion may wait for the
        // message thread, which may itself be waiting for this thread.
        for (auto& completion : completions)
            juce::MessageManager::callAsync (std::move (completion));

        reachedStep (WorkerStep::completionsPosted);
    }
}
