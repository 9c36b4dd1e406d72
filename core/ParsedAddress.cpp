/*
 * Wraps one curl URL handle: the constructor parses into it, and part() copies single pieces out
 * as strings.
 */
#include "core/ParsedAddress.h"

ParsedAddress::ParsedAddress (const juce::String& text, unsigned int flags) : url (curl_url())
{
    valid = url != nullptr && curl_url_set (url.get(), CURLUPART_URL, text.toRawUTF8(), flags) == CURLUE_OK;
}

juce::String ParsedAddress::part (CURLUPart which, unsigned int flags) const
{
    if (! valid)
        return {};

    char* text = nullptr;

    if (curl_url_get (url.get(), which, &text, flags) != CURLUE_OK || text == nullptr)
        return {};

    const auto result = juce::String::fromUTF8 (text);
    // The library allocated this text, so curl_free releases it, and only after the copy above.
    curl_free (text);
    return result;
}
