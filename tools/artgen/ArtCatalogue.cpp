/*
 * Builds a list that pairs resource file names with functions that draw the pictures, and turns an
 * image into PNG bytes. The constructor draws nothing: it only stores the functions, and a picture
 * comes into being when a caller invokes an entry's render. Callers walk the entries in the order
 * they are added here, and the flag in an entry tells them whether the picture belongs in the
 * resources.
 */
#include "ArtCatalogue.h"

#include "IconArt.h"
#include "PanelArt.h"
#include "SequencerArt.h"
#include "SwitchArt.h"

#include "kit/KnobStrip.h"

// Several stored functions keep a reference to font, so the font must outlive the catalogue and
// whatever copies of its entries are still to be rendered.
ArtCatalogue::ArtCatalogue (const PixelFont& font)
{
    // Marks the entry as stored in the resources. The knob strips need false there, which is why
    // they bypass this helper.
    auto add = [this] (juce::String name, std::function<juce::Image()> render) {
        entries.push_back ({ std::move (name), std::move (render), true });
    };

    // Skin pictures.
    add ("background.png", [] { return PanelArt::background(); });
    // The look is copied into the function, so it does not depend on the loop variable after the
    // constructor has ended.
    for (const auto& strip : orbel::KnobStrip::getStrips())
        entries.push_back ({ strip.name, [look = strip.look] { return orbel::KnobStrip::render (look); }, false });

    add ("sync_on.png", [] { return SwitchArt::syncKey (true); });
    add ("sync_off.png", [] { return SwitchArt::syncKey (false); });
    add ("button_on.png", [] { return SwitchArt::lampKey (true); });
    add ("button_off.png", [] { return SwitchArt::lampKey (false); });
    add ("lowpass.png", [] { return SwitchArt::filterKey (false); });
    add ("highpass.png", [] { return SwitchArt::filterKey (true); });
    // n is captured by value, so the six functions keep their own numbers, from "LFO 1.png" to
    // "LFO 6.png".
    for (int n = 1; n <= 6; ++n)
        add ("LFO " + juce::String (n) + ".png", [n] { return SwitchArt::lfoShape (n); });
    add ("Seq_Power_On.png", [&font] { return SwitchArt::sequencerPower (font, true); });
    add ("Seq_Power_Off.png", [&font] { return SwitchArt::sequencerPower (font, false); });
    add ("BackgroundCover.png", [] { return PanelArt::cover(); });
    add ("waveform_box.png", [] { return PanelArt::waveformBox(); });
    add ("editor.png", [&font] { return SwitchArt::editorButton (font, false); });
    add ("editor_over.png", [&font] { return SwitchArt::editorButton (font, true); });

    // Top bar.
    using I = IconArt::TopBarIcon;
    // Adds an unlit and a lit picture per icon: "prev" becomes prev_off_2x.png and prev_on_2x.png.
    // The inner functions copy icon, which is gone once this call returns.
    auto topBar = [&add] (const char* stem, I icon) {
        add (juce::String (stem) + "_off_2x.png", [=] { return IconArt::topBar (icon, false); });
        add (juce::String (stem) + "_on_2x.png", [=] { return IconArt::topBar (icon, true); });
    };
    topBar ("prev", I::previous);
    topBar ("next", I::next);
    topBar ("save", I::save);
    topBar ("delete", I::remove);
    topBar ("random", I::randomize);
    topBar ("bell", I::bell);
    topBar ("more", I::more);
    topBar ("bypass", I::power);

    // Lock marks.
    add ("lock.png", [] { return IconArt::lockMark (true); });
    add ("unlock.png", [] { return IconArt::lockMark (false); });

    // Step sequencer.
    add ("Seq_Background.png", [&font] { return SequencerArt::background (font); });
    add ("Seq Off.png", [] { return SequencerArt::lamp (false); });
    add ("Seq On.png", [] { return SequencerArt::lamp (true); });
    struct Lane
    {
        const char* file;
        const char* label;
        // A width of 86 therefore stands for a switch drawn 43 wide.
        int width;  // stored pixels: twice the switch's drawn width
    };
    const Lane lanes[] = { { "Pitch", "PITCH", 86 }, { "Volume", "VOLUME", 112 }, { "Cutoff", "CUTOFF", 112 },
                           { "Res.", "RES.", 72 },   { "Wave", "WAVE", 86 },       { "S.rate", "S.RATE", 112 },
                           { "Glide", "GLIDE", 86 } };
    for (const auto& lane : lanes)
    {
        // The functions outlive the local lanes array, so they capture copies of the label and the
        // width. The file text is a prefix only: "Res." gives "Res. Off.png" and "Res. On.png".
        const juce::String file (lane.file), label (lane.label);
        const auto width = lane.width;
        add (file + " Off.png", [&font, label, width] { return SequencerArt::laneSwitch (font, label, width, false); });
        add (file + " On.png", [&font, label, width] { return SequencerArt::laneSwitch (font, label, width, true); });
    }
    add ("Random Off.png", [] { return SequencerArt::randomKey (false); });
    add ("Random On.png", [] { return SequencerArt::randomKey (true); });
}

juce::MemoryBlock ArtCatalogue::encodePng (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat png;
    png.writeImageToStream (image, out);
    // Returns a copy of the bytes written, so the result does not depend on the local stream.
    return out.getMemoryBlock();
}
