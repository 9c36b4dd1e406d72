// artgen: draws every embedded picture of the product.
//
//   artgen [--glyphs FILE] [--only NAME] OUTDIR           write every picture into OUTDIR
//                                                        (the knob strips, which the product
//                                                        draws itself, only go to the sheets)
//   artgen [--glyphs FILE] --compare RESOURCES SCRATCH   write into SCRATCH, compare bytes with RESOURCES
//   artgen [--glyphs FILE] --contact-sheet OUT.png [--svg-dir DIR]
//   artgen [--glyphs FILE] --mockup OUT.png [--scale S] [--sequencer]   still of the window
//   artgen --check-svg DIR                               check the vector drawings of DIR
//   artgen [--glyphs FILE] --check-font FONT.ttf         check the pixel font against the glyph table
//
// The output depends only on this code, the glyph table and the framework: no time stamps,
// no random seeds, so two runs write the same bytes.

#include "ArtCatalogue.h"
#include "ContactSheet.h"
#include "FontCheck.h"
#include "Mockup.h"
#include "PixelFont.h"
#include "SvgCheck.h"

#include <iostream>

namespace
{
// Root of the source tree, fixed at build time. The defaults for --glyphs and --svg-dir are built
// from it, so they don't depend on the working directory.
const juce::File sourceRoot { ARTGEN_SOURCE_ROOT };

// Returns 2, so a script can tell a malformed command line from a run that failed, which ends with
// 1.
int usage()
{
    std::cerr << "usage: artgen [--glyphs FILE] [--only NAME] OUTDIR\n"
                 "       artgen [--glyphs FILE] --compare RESOURCES SCRATCH\n"
                 "       artgen [--glyphs FILE] --contact-sheet OUT.png [--svg-dir DIR]\n"
                 "       artgen [--glyphs FILE] --mockup OUT.png [--scale S] [--sequencer]\n"
                 "       artgen --check-svg DIR\n"
                 "       artgen [--glyphs FILE] --check-font FONT.ttf\n";
    return 2;
}

// Renders, encodes and writes one entry at a time and stops at the first failure; pictures written
// before it stay in the folder. An empty `only` means no filter, otherwise it has to equal the
// entry's fileName exactly. A name that matches nothing writes nothing and still returns true.
bool writeAll (const ArtCatalogue& catalogue, const juce::File& folder, const juce::String& only)
{
    if (! folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return false;
    }
    for (const auto& entry : catalogue.getEntries())
    {
        if (! entry.storedInResources || (only.isNotEmpty() && entry.fileName != only))
            continue;
        const auto bytes = ArtCatalogue::encodePng (entry.render());
        if (! folder.getChildFile (entry.fileName).replaceWithData (bytes.getData(), bytes.getSize()))
        {
            std::cerr << "cannot write " << entry.fileName << "\n";
            return false;
        }
    }
    return true;
}

// Checks in both directions: stored entries against the resources byte for byte, then the PNG
// files in resources against the names made. It carries on past a mismatch so that one run reports
// them all; one missing picture plus one stray PNG gives 2 problems and exit code 1.
int compare (const ArtCatalogue& catalogue, const juce::File& resources, const juce::File& scratch)
{
    // Everything in the scratch folder is deleted first, so files of an earlier run can't stand in
    // for fresh ones. The empty name turns the filter off, because the loop below expects each
    // stored entry to be there.
    if (! scratch.deleteRecursively() || ! writeAll (catalogue, scratch, {}))
        return 1;

    int failures = 0;
    juce::StringArray made;
    for (const auto& entry : catalogue.getEntries())
    {
        if (! entry.storedInResources)
            continue;

        // Recorded before the checks, so a picture that differs isn't reported a second time as a
        // stray below.
        made.add (entry.fileName);
        juce::MemoryBlock fresh, committed;
        scratch.getChildFile (entry.fileName).loadFileAsData (fresh);
        if (! resources.getChildFile (entry.fileName).loadFileAsData (committed))
        {
            std::cerr << entry.fileName << ": missing from " << resources.getFullPathName() << "\n";
            ++failures;
        }
        else if (fresh != committed)
        {
            std::cerr << entry.fileName << ": differs from the generator's output (regenerate resources)\n";
            ++failures;
        }
    }
    // Looks at PNG files directly in the folder; subfolders and other file types are left out.
    for (const auto& file : resources.findChildFiles (juce::File::findFiles, false, "*.png"))
        if (! made.contains (file.getFileName()))
        {
            std::cerr << file.getFileName() << ": in resources but made by no generator\n";
            ++failures;
        }

    std::cout << made.size() << " pictures compared, " << failures << " problems\n";
    return failures == 0 ? 0 : 1;
}
} // namespace

int main (int argc, char* argv[])
{
    // Has to live until main() returns, because the fonts and images used below rely on the
    // framework being initialised.
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);

    // Takes the option and its value out of args, or returns the fallback if the option is absent.
    // An option with nothing after it stays in args: `--mockup` alone is still there at the end
    // and leads to usage().
    auto takeOption = [&args] (const juce::String& name, juce::String fallback) {
        const auto i = args.indexOf (name);
        if (i >= 0 && i + 1 < args.size())
        {
            fallback = args[i + 1];
            args.removeRange (i, 2);
        }
        return fallback;
    };

    // Handled before the glyph table is read, so the vector check works without one.
    const auto svgToCheck = takeOption ("--check-svg", {});
    if (svgToCheck.isNotEmpty())
    {
        const auto problems = SvgCheck::check (juce::File::getCurrentWorkingDirectory().getChildFile (svgToCheck));
        for (const auto& problem : problems)
            std::cerr << problem << "\n";
        std::cout << (problems.isEmpty() ? "every SVG drawing passes\n" : "SVG drawings have problems\n");
        return problems.isEmpty() ? 0 : 1;
    }

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto glyphs = cwd.getChildFile (takeOption ("--glyphs", sourceRoot.getChildFile ("tools/pixelfont/glyphs.txt").getFullPathName()));
    const auto only = takeOption ("--only", {});
    const auto sheet = takeOption ("--contact-sheet", {});
    const auto fontToCheck = takeOption ("--check-font", {});
    const auto mockup = takeOption ("--mockup", {});
    const auto mockupScale = takeOption ("--scale", "1").getFloatValue();
    // This flag has no value, so takeOption() would swallow the argument after it. It is removed
    // by hand to keep the count of remaining arguments right.
    const bool sequencerOpen = args.contains ("--sequencer");
    args.removeString ("--sequencer");
    const auto svgDir = cwd.getChildFile (takeOption ("--svg-dir", sourceRoot.getChildFile ("resources").getFullPathName()));

    if (fontToCheck.isNotEmpty())
    {
        const auto problems = FontCheck::check (cwd.getChildFile (fontToCheck), glyphs);
        for (const auto& problem : problems)
            std::cerr << problem << "\n";
        std::cout << (problems.isEmpty() ? "the pixel font matches its glyph table\n" : "the pixel font has problems\n");
        return problems.isEmpty() ? 0 : 1;
    }

    PixelFont font;
    juce::String error;
    if (! font.load (glyphs, error))
    {
        std::cerr << error << "\n";
        return 1;
    }
    const ArtCatalogue catalogue (font);

    if (sheet.isNotEmpty())
    {
        const auto bytes = ArtCatalogue::encodePng (ContactSheet::render (catalogue, font, svgDir));
        return cwd.getChildFile (sheet).replaceWithData (bytes.getData(), bytes.getSize()) ? 0 : 1;
    }

    if (mockup.isNotEmpty())
    {
        // The limits keep the image size sensible: 10 becomes 4, and text that isn't a number
        // reads as 0 and becomes 0.25.
        const auto bytes = ArtCatalogue::encodePng (Mockup::render (catalogue, svgDir, juce::jlimit (0.25f, 4.0f, mockupScale), sequencerOpen));
        return cwd.getChildFile (mockup).replaceWithData (bytes.getData(), bytes.getSize()) ? 0 : 1;
    }

    // --compare takes two values, so it bypasses takeOption() and has to be the first of exactly
    // three remaining arguments.
    if (args.size() == 3 && args[0] == "--compare")
        return compare (catalogue, cwd.getChildFile (args[1]), cwd.getChildFile (args[2]));

    if (args.size() != 1 || args[0].startsWith ("--"))
        return usage();
    return writeAll (catalogue, cwd.getChildFile (args[0]), only) ? 0 : 1;
}
