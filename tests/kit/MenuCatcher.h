#pragma once

// Shared by the kit's and the editor's tests: it needs nothing but the kit's menus.

#include "kit/LockLearnMenus.h"

#include <functional>
#include <memory>

namespace zapling::test
{
/** Receives every menu a widget shows (instead of a popup window) while it lives. */
class MenuCatcher
{
public:
    MenuCatcher()
    {
        orbel::LockLearnMenus::setPresenter ([this] (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                                                     std::function<void (int)> result)
        {
            ++shown;
            lastMenu = menu;
            lastOptions = std::make_unique<juce::PopupMenu::Options> (options);
            choose = std::move (result);
        });
    }

    ~MenuCatcher() { orbel::LockLearnMenus::setPresenter ({}); }

    int shown = 0;
    juce::PopupMenu lastMenu;
    std::unique_ptr<juce::PopupMenu::Options> lastOptions;
    /** Answers the last menu as the user would (0: dismissed). */
    std::function<void (int)> choose;
};
} // namespace zapling::test
