#include "tests/kit/KitTestSupport.h"

#include "TestEnvironment.h"

#include "kit/OpenerWatch.h"

#include <cstdlib>
#include <cstring>
#include <string>

using namespace zapling::test;
using orbel::LinkLauncher;

namespace
{
struct LinkCase
{
    const char* url;
    bool accepted;
};

// Addresses as they may arrive from the news feed or a settings file.
const LinkCase linkCases[] = {
    { "https://www.vantrel.com", true },
    { "http://vantrel.example/news?id=3&lang=en#top", true },
    { "HTTPS://VANTREL.EXAMPLE/", true },
    { "https://user@vantrel.example:8443/account/?source=pni", true },
    { "https://127.0.0.1/", true },
    { "https://[::1]:8080/news", true },
    { "https://vantrel.example/a;b&c=$(id)", true }, // harmless in an argument array
    { "", false },
    { "www.vantrel.com", false },
    { "ftp://vantrel.example/file", false },
    { "file:///etc/passwd", false },
    { "javascript:alert(1)", false },
    { "https://", false },
    { "https:///path", false },
    { "https://:80/", false },
    { "https://-oProxyCommand=touch/", false },
    { "https://vantrel.example:123456/", false },
    { "https://vantrel.example/a b", false },
    { " https://vantrel.example/", false },
    { "https://vantrel.example/\"; rm -rf ~; \"", false },
    { "https://vantrel.example/'$(touch /tmp/x)'", false },
    { "https://vantrel.example/`id`", false },
    { "https://vantrel.example/\nhttps://other.example/", false },
    { "https://vantrel.example/\t", false },
    { "https://vantrel.example/\x7f", false },
    { "https://vantrel.example/<script>", false },
    { "https://vantrel.example\\@evil.example/", false },
    { "https://vant\xc3\xa4rel.example/", false }, // not ASCII
    { "https://vantrel.example/%22%20ok", true },  // already encoded
};

class LinkLauncherTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { redirectUserFolders(); }
};

TEST_F (LinkLauncherTest, OnlyPlainWebAddressesWithAHostAreOpenedAndEachAsOneArgumentOfXdgOpen)
{
    for (const auto& c : linkCases)
    {
        LaunchRecorder recorder;
        const auto url = juce::String::fromUTF8 (c.url);

        EXPECT_EQ (LinkLauncher::isSafeWebLink (url), c.accepted) << c.url;
        EXPECT_EQ (LinkLauncher::openWebLink (url), c.accepted) << c.url;

        if (c.accepted)
        {
            ASSERT_EQ (recorder.launches.size(), 1u) << c.url;
            EXPECT_EQ (recorder.launches[0], (juce::StringArray { "xdg-open", url })) << c.url;
        }
        else
        {
            EXPECT_TRUE (recorder.launches.empty()) << c.url;
        }
    }
}

/** A text holding exactly these bytes, as a text made from outside bytes may hold them, in a
    buffer of its own whose size the sanitizer knows. (The framework's own constructors re-encode
    the bytes, or copy them into a buffer sized for the re-encoded text.) */
namespace
{
juce::String holding (const char* bytes)
{
    const auto size = std::strlen (bytes);
    juce::String text;
    text.preallocateBytes (size);
    std::memcpy (const_cast<char*> (text.toRawUTF8()), bytes, size + 1);
    return text;
}
} // namespace

// The check looks at the bytes before it decodes anything, and refuses every address that holds
// malformed UTF-8 without reading outside the text (run under AddressSanitizer: a lead byte that
// announces more bytes than remain made the old check step past the terminating zero).
TEST_F (LinkLauncherTest, MalformedUtf8IsRefusedWithoutReadingOutsideTheText)
{
    const char* cases[] {
        "https://a\xe1\x81",                       // decodes as "A", announces one byte more
        "https://vantrel.example/\xf0\x81\x81",
        "https://vantrel.example/x\xe1\x81",
        "https://a\xe1\x81@evil.example/x",
        "\x80",                                    // a lone continuation byte first
        "\x80\x80\x80\x80https://vantrel.example/",
        "https://vantrel.example/\xf0",
        "https://vantrel.example/\xc1\x81",         // an overlong "A"
        "https://vantrel.example/\xe0\x80\xaf",     // an overlong "/"
        "https://vant\xc1\xa5rel.example/",         // an overlong "e" in the host
        "https://vantrel.example/\xed\xa0\x80",     // a surrogate
        "https://vantrel.example/\xf4\x90\x80\x80", // above U+10FFFF
        "\xff\xfe\xfd",
    };

    for (const char* bytes : cases)
    {
        const auto url = holding (bytes);
        ASSERT_EQ (std::string (url.toRawUTF8()), std::string (bytes));

        LaunchRecorder recorder;
        EXPECT_FALSE (LinkLauncher::isSafeWebLink (url));
        EXPECT_FALSE (LinkLauncher::openWebLink (url));
        EXPECT_TRUE (recorder.launches.empty());
    }
}

TEST_F (LinkLauncherTest, AnOverlongAddressIsRefused)
{
    LaunchRecorder recorder;
    const auto url = "https://vantrel.example/" + juce::String::repeatedString ("a", LinkLauncher::maxLinkLength);

    EXPECT_FALSE (LinkLauncher::openWebLink (url));
    EXPECT_TRUE (recorder.launches.empty());
}

TEST_F (LinkLauncherTest, AFolderIsOpenedAsAnEncodedFileUrlAndOnlyWhenItIsAnExistingFolder)
{
    const auto root = makeScratchFolder ("launcher");
    const auto folder = root.getChildFile ("My Presets 'n \"Sounds\" 100%");
    ASSERT_TRUE (folder.createDirectory());

    LaunchRecorder recorder;
    ASSERT_TRUE (LinkLauncher::openFolder (folder));
    ASSERT_EQ (recorder.launches.size(), 1u);

    const auto url = recorder.launches[0][1];
    EXPECT_EQ (recorder.launches[0][0], "xdg-open");
    EXPECT_EQ (url, "file://" + root.getFullPathName() + "/My%20Presets%20%27n%20%22Sounds%22%20100%25");
    EXPECT_EQ (juce::URL::removeEscapeChars (url.fromFirstOccurrenceOf ("file://", false, false)), folder.getFullPathName());

    const auto file = root.getChildFile ("preset.vlp");
    ASSERT_TRUE (file.create());
    const auto withNewline = root.getChildFile ("line\nbreak");
    withNewline.createDirectory();

    recorder.launches.clear();
    EXPECT_FALSE (LinkLauncher::openFolder (root.getChildFile ("missing")));
    EXPECT_FALSE (LinkLauncher::openFolder (file));
    EXPECT_FALSE (LinkLauncher::openFolder (withNewline));
    EXPECT_TRUE (recorder.launches.empty());
}

// The real launcher, with a stand-in opener found first on PATH that writes down its arguments:
// a shell between us and the opener would split or expand them.
TEST_F (LinkLauncherTest, TheRealLauncherStartsTheOpenerWithoutAShell)
{
    const auto bin = makeScratchFolder ("opener");
    const auto record = bin.getChildFile ("arguments.txt");
    const auto opener = bin.getChildFile ("xdg-open");
    ASSERT_TRUE (opener.replaceWithText ("#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > '"
                                         + record.getFullPathName() + ".tmp'\nmv '" + record.getFullPathName()
                                         + ".tmp' '" + record.getFullPathName() + "'\n",
                                         false, false, "\n"));
    ASSERT_TRUE (opener.setExecutePermission (true));

    const std::string savedPath = std::getenv ("PATH") != nullptr ? std::getenv ("PATH") : "";
    setenv ("PATH", (bin.getFullPathName().toStdString() + ":" + savedPath).c_str(), 1);

    const juce::String url ("https://vantrel.example/a;b&c=$(touch%20x)|d");
    const auto started = LinkLauncher::openWebLink (url);

    setenv ("PATH", savedPath.c_str(), 1);
    ASSERT_TRUE (started);

    ASSERT_TRUE (pumpUntil ([&] { return record.existsAsFile(); }, 10000));
    EXPECT_EQ (record.loadFileAsString(), "[" + url + "]\n");
}

// A desktop that cannot open a folder: without the opener on PATH nothing starts and the launch
// fails at once; an opener that finds nothing to open it with ends with an error (3, as the real
// one does), which the watch tells; one that opens it tells nothing.
TEST_F (LinkLauncherTest, AFolderTheDesktopCannotOpenFailsAtOnceOrWhenTheOpenerEndsWithAnError)
{
    const auto folder = makeScratchFolder ("to-open");

    struct Case
    {
        const char* opener; // the stand-in's script, or none on PATH
        bool started, told;
    };

    const Case cases[] = { { nullptr, false, false }, { "exit 3", true, true }, { "exit 0", true, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.opener != nullptr ? c.opener : "no opener");
        const auto bin = makeScratchFolder ("bin");
        if (c.opener != nullptr)
            makeStandInOpener (bin, c.opener);

        ScopedSearchPath path (bin);
        orbel::OpenerWatch watch;
        int told = 0;
        watch.onFailure = [&told] { ++told; };

        EXPECT_EQ (LinkLauncher::isOpenerInstalled(), c.opener != nullptr);
        EXPECT_EQ (LinkLauncher::openFolder (folder, &watch), c.started);
        EXPECT_EQ (watch.isWatching(), c.started);
        ASSERT_TRUE (pumpUntil ([&] { return ! watch.isWatching(); }, 10000));
        EXPECT_EQ (told, c.told ? 1 : 0);
    }

    // An opener that is there but may not be run is no opener.
    const auto bin = makeScratchFolder ("bin");
    makeStandInOpener (bin, "exit 0").setExecutePermission (false);
    ScopedSearchPath path (bin);
    EXPECT_FALSE (LinkLauncher::isOpenerInstalled());
    EXPECT_FALSE (LinkLauncher::openFolder (folder));
}
} // namespace
