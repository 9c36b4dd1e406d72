#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

/** The skin-image store: the editor's skin pictures (background, knob film strips, switch and
    button faces, filter and LFO pictures, ...) and their re-tint for the skin's brightness and
    contrast.

    One store serves every plug-in instance of the process: processors take their share
    through acquire(). Users copy image handles out with getSkinImage(); a handle stays
    valid after the slot is replaced.

    Pictures are made when a window needs them, and only as far as they are shown: a process
    that runs processors without ever opening an editor never pays for them. The first window
    asks with prepareImages(), shows its loading state, and is called back once a pass on the
    store's thread has filled the slots. A pass decodes the pictures that every window shows
    (background, switches, LFO pictures, ...); the knob film strips, drawn by code, and the
    cover shown behind an open panel are made a frame or a picture at a time when they are
    first drawn (orbel::DeferredImage). While windows are open they hold a Viewer; when the
    last one closes, the frames and the cover made so far are let go. Tests and tools can
    fill the slots at once with loadSkinImages().

    A pass makes fresh pictures, tinted when brightness or contrast is not 0, and swaps
    them into the slots under a short lock, so a reader on another thread sees either the old
    or the new picture of a slot, never a half-written one. Passes never overlap; a request
    made while a pass runs is served by a following pass with the newest values, and every
    completion given is delivered, unless the store is destroyed first. */
class SharedData : public juce::Thread
{
public:
    static constexpr int numSlots = 29;

    /** Slot indices into the store; slots 1 and 8 are never filled. */
    enum Slot
    {
        backgroundSlot = 0,
        knobGreyBipolarSlot = 2,
        knobGreenSlot = 3,
        knobBlueSlot = 4,
        knobGreySlot = 5,
        knobYellowSlot = 6,
        knobRedSlot = 7,
        knobBlueSmallSlot = 9,
        knobBlueSmallBipolarSlot = 10,
        syncOnSlot = 11,
        syncOffSlot = 12,
        buttonOnSlot = 13,
        buttonOffSlot = 14,
        lowpassSlot = 15,
        highpassSlot = 16,
        lfo1Slot = 17,
        lfo2Slot = 18,
        lfo5Slot = 19,
        lfo6Slot = 20,
        lfo3Slot = 21,
        lfo4Slot = 22,
        seqPowerOnSlot = 23,
        seqPowerOffSlot = 24,
        backgroundCoverSlot = 25,
        waveformBoxSlot = 26,
        editorSlot = 27,
        editorOverSlot = 28
    };

    SharedData();
    ~SharedData() override;

    /** The process-wide store: the living one when any processor still shares it,
        otherwise a new, empty one (nothing is made here). */
    static std::shared_ptr<SharedData> acquire();

    /** The name of a slot's picture (its embedded file, or for a knob strip the name it is
        drawn under), or nullptr for an empty slot. */
    static const char* getResourceName (int slot);

    /** A handle to the picture in a slot (empty for slots 1 and 8, a slot out of range,
        a picture that failed to decode, or before the first pass). Never decodes or draws
        by itself: a knob strip's frames and the cover are made when their pixels are first
        read. Any thread. */
    juce::Image getSkinImage (int slot) const;

    /** A handle to the picture of this name (empty when no slot holds it). Any thread. */
    juce::Image getSkinImage (const juce::String& resourceName) const;

    /** Makes every picture afresh into its slot (untinted), on the calling thread.
        Any thread. */
    void loadSkinImages();

    /** A re-tinted copy of the image: red, green and blue of each pixel, taken
        un-premultiplied, become (v - 128) * F + 128 + 128 * brightness, clamped to 0..255,
        with F the contrast-correction factor of 100 * contrast; alpha is unchanged.
        An empty image gives an empty image. */
    static juce::Image applyBrightnessContrast (const juce::Image& image, float brightness, float contrast);

    /** Re-tints the store's pictures for this brightness and contrast.

        With an empty completion the pass runs on the calling thread and is finished
        when this returns (it first waits for a pass already running).

        With a completion the pass runs on the store's thread and this returns at once;
        when the pass has finished, the completion is posted to the message thread
        (it never runs on the store's thread, so it may take the message-manager lock
        or wait for the store without deadlock). Requests that arrive while a pass runs
        are merged into one following pass with the newest values; each of their
        completions is posted after it. A completion that targets a component should be
        made with guardedBy(), since the component may be gone when it runs. */
    void startRetint (float newBrightness, float newContrast, std::function<void()> completion);

    /** Records the brightness and contrast that the pictures are to be shown with,
        without making anything: the pass runs when a window next asks for the pictures
        (prepareImages). Used by a processor that reads a saved skin adjustment while it is
        constructed. Any thread. */
    void setPendingTint (float newBrightness, float newContrast);

    /** True when the slots hold the pictures for the newest brightness and contrast and
        no pass is queued or running. Any thread. */
    bool areImagesReady() const;

    /** Makes sure the slots hold the pictures for the newest brightness and contrast.
        Returns true when they already do: nothing is started and the completion is
        dropped. Otherwise a pass is queued on the store's thread (or the queued one is
        joined) and this returns false at once; the completion is posted to the message
        thread after the pass, as with startRetint. */
    bool prepareImages (std::function<void()> completion);

    /** Wraps an action so that it does nothing when the component has been deleted by
        the time it runs. Use it for re-tint completions that call into a window. */
    static std::function<void()> guardedBy (juce::Component& component, std::function<void()> action);

    /** Held by each window that shows the pictures, for as long as it is open. When the last
        viewer of the store goes, the store starts its knob strips and cover afresh: the frames
        made so far go with the last handles to them (the windows' own, once they are gone),
        and the next window makes again only what it shows. The pictures a pass decodes stay,
        so that a window opens again at once. */
    class Viewer
    {
    public:
        explicit Viewer (SharedData& store);
        ~Viewer();

    private:
        SharedData& store;

        JUCE_DECLARE_NON_COPYABLE (Viewer)
    };

    /** The steps of the store's thread, in order: it has woken up for requests, is about
        to make the pictures of a pass, has swapped them into the slots, has handed the
        completions over, and has posted them to the message thread. */
    enum class WorkerStep
    {
        waking,
        passStarting,
        passMade,
        handedOver,
        completionsPosted
    };

    /** For tests: called on the store's thread at each step, without the lock of the
        requests (requests may be made from inside it; a synchronous re-tint would wait for the
        pass). Set it while the store's thread is not running. */
    void setWorkerStepObserver (std::function<void (WorkerStep)> observer);

    /** The store's thread: serves re-tint requests, one pass each, until none is left. */
    void run() override;

    /** Brightness and contrast of the newest re-tint request (-0.5..0.5 from the settings).
        Written by startRetint (message thread or a constructing processor's thread),
        read by any thread. */
    std::atomic<float> brightness { 0.0f };
    std::atomic<float> contrast { 0.0f };

private:
    using Images = std::array<juce::Image, numSlots>;

    /** Makes every slot's picture, tinted when brightness or contrast is not 0; stops early
        (returning false) when the store's thread is asked to exit. */
    bool makeAll (Images& images, float tintBrightness, float tintContrast) const;

    /** The pictures made at first draw (knob strips and cover), fresh, with nothing made yet. */
    static void makeDeferred (Images& images, float tintBrightness, float tintContrast);

    /** One pass: make, tint when the values are not both 0, swap in. The caller holds
        passMutex. Returns false when it was abandoned because the store is being destroyed. */
    bool performPass (float tintBrightness, float tintContrast);

    void swapIntoSlots (Images& images, float tintBrightness, float tintContrast);

    /** The last viewer has gone: fresh knob strips and cover in place of those in the slots. */
    void renewDeferredPictures();

    /** The slots hold the pictures of the newest values and no pass is queued or
        running. Called with requestLock held. */
    bool slotsAreCurrent() const;

    /** Starts the store's thread for the queued requests (workerActive already set). */
    void startWorker();

    void reachedStep (WorkerStep step);

    // The slots; guarded by slotLock, which is held only to copy or swap handles.
    Images skinImages;
    mutable juce::SpinLock slotLock;

    // Serialises passes (store thread and synchronous callers).
    std::mutex passMutex;

    // Guards the request state below. Touched by startRetint's callers and the store's thread.
    mutable juce::CriticalSection requestLock;
    std::vector<std::function<void()>> pendingCompletions; // for the next pass
    std::vector<std::function<void()>> runningCompletions; // for the pass on the store's thread
    bool workerActive = false; // the store's thread runs or is being started; only it clears this, on its way out
    bool passInFlight = false; // the store's thread is in a pass, with these values:
    float runningBrightness = 0.0f;
    float runningContrast = 0.0f;
    // What the slots hold: filled at least once, and with which values.
    bool slotsFilled = false;
    float filledBrightness = 0.0f;
    float filledContrast = 0.0f;
    int viewers = 0;
    std::function<void (WorkerStep)> stepObserver;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SharedData)
};
