/*
 * Builds a small stage for each pairing of widget and state, snapshots it at both scales and
 * pastes a rendered menu beside it where the state has one. The resulting 60 cells (6 exhibits, 5
 * states, 2 scales) are first compared with each other at scale 1, to prove that the states really
 * look different, and then laid out as a table and written as a PNG. A stage only refers to its
 * widget, which the fixture keeps alive until the snapshot is taken, and both are thrown away
 * before the next cell.
 */
#include "tests/kit/WidgetTestSupport.h"

#include "kit/ImageBox.h"
#include "kit/OrbelBox.h"
#include "kit/OrbelBubbleKnob.h"
#include "kit/OrbelButton.h"
#include "kit/OrbelKnob.h"
#include "kit/ValueBox.h"

#include <cstdlib>

// Renders every widget of the kit in each of its states (normal, over, pressed, locked,
// learning) at scale 1 and 2 into one contact sheet for review. The sheet is written to the
// file named by ZAPLING_WIDGET_SHEET (docs/widgets.png is made this way), else to a temporary
// file. Headless: everything is drawn into images.

using namespace zapling::test;

namespace
{
const juce::Colour kEditorBackground { 0xff2c2c2d };
const juce::Colour kBoxText { 0xffc2ccd5 };
const juce::Colour kBoxFill { 0xff565656 };

// The values double as indices into kStateNames and into each row of cells, so the order here and
// in the names must match. numStates is the count, not a state.
enum State { normal, over, pressed, locked, learning, numStates };
const char* const kStateNames[] = { "normal", "over", "pressed", "locked", "learning" };

/** Draws a menu the way its popup draws it, with no row highlighted. */
juce::Image renderMenu (const juce::PopupMenu& menu, juce::LookAndFeel& lookAndFeel, float scale)
{
    constexpr int itemHeight = 24;
    const auto border = lookAndFeel.getPopupMenuBorderSize();
    std::vector<std::pair<const juce::PopupMenu::Item*, int>> rows;
    // Both sizes are in unscaled units. The height starts with the top and bottom borders, while
    // the side borders are added to the width only after the widest row is known.
    int width = 80, height = 2 * border;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        int w = 0, h = 0;
        lookAndFeel.getIdealPopupMenuItemSize (item.text, item.isSeparator, itemHeight, w, h);
        // A row that opens a submenu asks for 16 more units: a text width of 90 counts as 106.
        width = juce::jmax (width, w + (item.subMenu != nullptr ? 16 : 0));
        // Keeps a pointer into the menu's own items, which stays valid because the menu isn't
        // changed while it is drawn.
        rows.emplace_back (&item, h);
        height += h;
    }

    width += 2 * border;
    // Only the image size is in pixels; the transform below lets the drawing go on in unscaled
    // units. A menu 100 wide gives 200 pixels at scale 2.
    juce::Image picture (juce::Image::ARGB, juce::roundToInt ((float) width * scale), juce::roundToInt ((float) height * scale), true);
    juce::Graphics g (picture);
    g.addTransform (juce::AffineTransform::scale (scale));
    lookAndFeel.drawPopupMenuBackground (g, width, height);

    int y = border;

    for (const auto& [item, h] : rows)
    {
        // Restores origin and clip after each row. Without it the offsets would add up and each
        // clip would cut into the next row.
        juce::Graphics::ScopedSaveState save (g);
        g.setOrigin (border, y);
        g.reduceClipRegion (0, 0, width - 2 * border, h);
        // A transparent item colour means that none was set, so null is passed and the
        // look-and-feel picks its own text colour.
        lookAndFeel.drawPopupMenuItem (g, { 0, 0, width - 2 * border, h }, item->isSeparator, item->isEnabled, false,
                                       item->isTicked, item->subMenu != nullptr, item->text, item->shortcutKeyDescription,
                                       item->image.get(), item->colour.isTransparent() ? nullptr : &item->colour);
        y += h;
    }

    return picture;
}

/** A menu and, beside it, its first submenu (as if the pointer rested on it). */
juce::Image renderMenuWithSubmenu (const juce::PopupMenu& menu, juce::LookAndFeel& lookAndFeel, float scale)
{
    const auto top = renderMenu (menu, lookAndFeel, scale);

    // Returns at the first item with a submenu; later submenus are not drawn. A menu without one
    // falls through to the plain picture.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        if (auto* sub = it.getItem().subMenu.get())
        {
            const auto side = renderMenu (*sub, lookAndFeel, scale);
            juce::Image both (juce::Image::ARGB, top.getWidth() + side.getWidth(), juce::jmax (top.getHeight(), side.getHeight()), true);
            juce::Graphics g (both);
            g.drawImageAt (top, 0, 0);
            g.drawImageAt (side, top.getWidth(), 0);
            return both;
        }
    }

    return top;
}

/** A piece of the editor's background holding one widget (and whatever it adds to its window). */
struct Stage : juce::Component
{
    explicit Stage (juce::LookAndFeel& lookAndFeel, int w, int h)
    {
        setLookAndFeel (&lookAndFeel);
        setBounds (0, 0, w, h);
        setVisible (true);
    }

    // The look-and-feel belongs to the processor and is only borrowed here, so the stage lets go
    // of it before it dies.
    ~Stage() override { setLookAndFeel (nullptr); }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (kEditorBackground);

        // The rounded frame the main panel draws behind its value boxes.
        for (auto frame : frames)
        {
            // A component paints before its children, so these frames end up behind the widget.
            g.setColour (kBoxFill);
            g.fillRoundedRectangle (frame.toFloat(), 2.0f);
        }
    }

    // In the stage's own coordinates; filled in while the stage is built, before its snapshot.
    juce::Array<juce::Rectangle<int>> frames;
};

/** One widget of the sheet: builds a fresh stage for a state and says what menu to draw. */
struct Exhibit
{
    const char* name;
    // The menu image stays invalid when the state has no menu, which the caller tests for. The
    // scale is meant for the menu alone: the stage is built unscaled and enlarged by its snapshot.
    std::function<std::unique_ptr<Stage> (State, juce::Image& menu, float scale)> build;
};

// Each builder sets up one widget from scratch, puts it into the requested state and moves it into
// owned. Parameters the builders set get the same value for each state, so differences between
// cells come from the state.
class WidgetGalleryTest : public ProcessorFixture
{
protected:
    juce::LookAndFeel& lookAndFeel() { return *processor->lookAndFeel; }

    /** The knob of the main panel, in a state. */
    std::unique_ptr<Stage> knobStage (State state, juce::Image& menu, float scale)
    {
        auto stage = std::make_unique<Stage> (lookAndFeel(), 110, 125);
        auto knob = std::make_unique<orbel::OrbelKnob> (juce::String());
        auto& k = *knob;
        stage->addAndMakeVisible (k);
        parameter (Parameter::Cutoff).setValueNotifyingHost (0.62f);

        k.popupStyle = 1;
        k.ownerWindow = stage.get();
        k.setUp (&parameter (Parameter::Cutoff), knobStrip ("knob_yellow.png"), 129, 15, 5,
                 juce::Slider::RotaryHorizontalVerticalDrag);
        k.popupStyle = 2;
        k.midiLearnable = true;
        k.imageScaleDivisor = 2;
        k.setKnobBounds (15, 5, 0, 0, 0);
        // Added without being made visible, so the lock stays out of the picture until the knob
        // shows it.
        stage->addChildComponent (k.lockIcon);
        k.lockIcon.setBounds (17, 7, 13, 13);

        if (state == over)
            k.mouseEnter (Mouse::at (k, { 40.0f, 40.0f }));

        if (state == pressed)
        {
            // No mouse-up follows, so the knob is still held when the snapshot is taken.
            k.mouseDown (Mouse::at (k, { 40.0f, 40.0f }, juce::ModifierKeys::leftButtonModifier));
            k.refreshValueBubble(); // straight to the end of its fade-in
        }

        if (state == locked)
            k.handleMenuResult (1);

        if (state == learning)
        {
            // The learn state is set before the menu is built. The menu is then drawn into an
            // image rather than opened, so no popup window is needed.
            k.midiLearnState = 1;
            k.buildContextMenu();
            menu = renderMenuWithSubmenu (k.contextMenu, lookAndFeel(), scale);
        }

        // Moving the pointer doesn't move the knob itself, so the stage's child reference stays
        // valid.
        owned.push_back (std::move (knob));
        return stage;
    }

    /** A parameter switch, or the top bar's click icon. */
    std::unique_ptr<Stage> buttonStage (bool parameterSwitch, State state, juce::Image& menu, float scale)
    {
        auto stage = std::make_unique<Stage> (lookAndFeel(), 50, 40);
        auto button = std::make_unique<orbel::OrbelButton>();
        auto& b = *button;
        stage->addAndMakeVisible (b);

        if (parameterSwitch)
        {
            parameter (Parameter::MonoPoly).setValueNotifyingHost (0.0f);
            b.setUpParameterButton (&parameter (Parameter::MonoPoly), embeddedPicture ("button_off.png"),
                                    embeddedPicture ("button_on.png"), 15, 10);
        }
        else
        {
            b.setUp (embeddedPicture ("save_off_2x.png"), embeddedPicture ("save_on_2x.png"), 12, 8, nullptr);
        }

        b.useDoubleResolutionImages();

        if (state == over)
            b.setState (juce::Button::buttonOver);

        if (state == pressed)
        {
            b.mouseDown (Mouse::at (b, { 5.0f, 5.0f }, juce::ModifierKeys::leftButtonModifier));
        }

        // Also called for the click icon, where the test expects it to leave the picture
        // unchanged.
        if (state == locked)
            b.setLocked (true);

        // The click icon is not lockable and gets no menu, so its learning cell must equal its
        // normal one.
        if (state == learning && b.lockable)
        {
            b.midiLearnable = true;
            b.midiLearnState = 1;
            b.buildContextMenu();
            menu = renderMenuWithSubmenu (b.contextMenu, lookAndFeel(), scale);
        }

        owned.push_back (std::move (button));
        return stage;
    }

    /** The LFO-destination value box, or the LFO-wave picture box. */
    std::unique_ptr<Stage> boxStage (bool pictures, State state, juce::Image& menu, float scale)
    {
        auto stage = std::make_unique<Stage> (lookAndFeel(), pictures ? 60 : 110, pictures ? 50 : 40);
        std::unique_ptr<orbel::ListSelector> box;

        if (pictures)
        {
            auto imageBox = std::make_unique<orbel::ImageBox>();
            const char* names[] = { "Sine", "Triangle", "Ramp Up", "Ramp Down", "Square", "Sample & Hold" };
            const char* files[] = { "LFO 1.png", "LFO 2.png", "LFO 6.png", "LFO 5.png", "LFO 3.png", "LFO 4.png" };

            // Names and files pair up by index, not by file number: index 2 is "Ramp Up" with "LFO
            // 6.png" and value 0.4. The values run from 0 to 1 in steps of 0.2.
            for (int i = 0; i < 6; ++i)
                imageBox->addItem (names[i], embeddedPicture (files[i]), 0.2f * (float) i);

            imageBox->lockable = true;
            imageBox->setBounds (12, 7, 36, 36);
            box = std::move (imageBox);
        }
        else
        {
            auto valueBox = std::make_unique<orbel::ValueBox>();

            for (auto* text : { "PITCH", "VOLUME", "CUTOFF", "DOWNSAMPLE" })
                valueBox->addItem (text, 0.1f);

            valueBox->valueLabel.setColour (juce::Label::textColourId, kBoxText);
            valueBox->valueLabel.setFont (juce::Font (12.0f));
            valueBox->setBounds (11, 9, 87, 22);
            // Starts one unit inside the box's left and top edges but shares its right and bottom
            // ones: 11 + 87 = 12 + 86 = 98, and 9 + 22 = 10 + 21 = 31.
            stage->frames.add ({ 12, 10, 86, 21 });
            box = std::move (valueBox);
        }

        stage->addAndMakeVisible (*box);
        // The third item exists in both lists: "CUTOFF" in the value box, "Ramp Up" in the picture
        // box.
        box->setSelectedIndex (2, false, true);

        // No press is simulated; the item menu beside the box is what sets this cell apart from
        // the normal one.
        if (state == pressed)
            menu = renderMenu (box->itemMenu, lookAndFeel(), scale);

        if (state == locked)
            box->handleLockMenuResult (5);

        if (state == learning)
        {
            box->buildLockMenu(); // list boxes have no learn items: their lock menu
            menu = renderMenuWithSubmenu (box->contextMenu, lookAndFeel(), scale);
        }

        owned.push_back (std::move (box));
        return stage;
    }

    /** The combo box with arrows, bound to the filter mode. */
    std::unique_ptr<Stage> comboStage (State state, juce::Image& menu, float scale)
    {
        auto stage = std::make_unique<Stage> (lookAndFeel(), 130, 40);
        auto combo = std::make_unique<orbel::OrbelBox>();
        auto& c = *combo;
        stage->addAndMakeVisible (c);
        stage->frames.add ({ 10, 9, 110, 22 });
        c.setUp (&parameter (Parameter::FilterMode), { "LOWPASS", "HIGHPASS" }, { 10, 9, 110, 22 });
        c.setArrowMode (orbel::OrbelBox::threeZoneArrows, 4);
        c.lockable = true;

        // Over and pressed differ only in the arrows' opacity, which is set directly so that the
        // snapshot needs no mouse event.
        if (state == over || state == pressed)
            for (auto* arrow : { c.leftArrow.get(), c.rightArrow.get() })
                arrow->setAlpha (state == over ? orbel::OrbelBox::arrowIdleAlpha : orbel::OrbelBox::arrowFlashAlpha);

        if (state == locked)
            c.handleMenuResult (5);

        if (state == learning)
        {
            c.midiLearnable = true;
            c.midiLearnState = 1;
            c.buildContextMenu();
            menu = renderMenuWithSubmenu (c.contextMenu, lookAndFeel(), scale);
        }

        owned.push_back (std::move (combo));
        return stage;
    }

    // Adding a child by reference gives the stage no ownership, so the widgets live here from the
    // build until the cell is finished.
    std::vector<std::unique_ptr<juce::Component>> owned;
};

// Images of different size count as different straight away. A cell with a menu is wider than its
// normal cell, so the pixel loop matters for cells without one.
bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

TEST_F (WidgetGalleryTest, RendersEveryWidgetInEveryStateAtScaleOneAndTwo)
{
    // The order fixes the row numbers, and the checks below rely on the click icon being number 2.
    const std::vector<Exhibit> exhibits {
        { "knob", [this] (State s, juce::Image& m, float k) { return knobStage (s, m, k); } },
        { "parameter switch", [this] (State s, juce::Image& m, float k) { return buttonStage (true, s, m, k); } },
        { "click icon", [this] (State s, juce::Image& m, float k) { return buttonStage (false, s, m, k); } },
        { "value box", [this] (State s, juce::Image& m, float k) { return boxStage (false, s, m, k); } },
        { "image box", [this] (State s, juce::Image& m, float k) { return boxStage (true, s, m, k); } },
        { "combo box", [this] (State s, juce::Image& m, float k) { return comboStage (s, m, k); } },
    };

    // cells[scale][exhibit][state]: the stage's picture with its menu beside it.
    std::vector<std::vector<std::vector<juce::Image>>> cells (2);
    const float scales[] = { 1.0f, 2.0f };

    for (int s = 0; s < 2; ++s)
        for (const auto& exhibit : exhibits)
        {
            cells[(size_t) s].emplace_back();

            for (int state = 0; state < numStates; ++state)
            {
                // A new, invalid image for each cell, so a menu can't carry over from the state
                // before.
                juce::Image menu;
                auto stage = exhibit.build ((State) state, menu, scales[s]);
                const auto picture = stage->createComponentSnapshot (stage->getLocalBounds(), true, scales[s]);
                // The 4 pixels between stage and menu are the same at both scales, and are added
                // only when there is a menu. The taller of the two sets the height.
                juce::Image cell (juce::Image::ARGB, picture.getWidth() + (menu.isValid() ? menu.getWidth() + 4 : 0),
                                  juce::jmax (picture.getHeight(), menu.isValid() ? menu.getHeight() : 0), true);
                juce::Graphics g (cell);
                g.drawImageAt (picture, 0, 0);

                if (menu.isValid())
                    g.drawImageAt (menu, picture.getWidth() + 4, 0);

                cells[(size_t) s].back().push_back (cell);
                // The stage goes first and detaches its child, then the widget is freed. The next
                // state therefore starts with nothing left of this one.
                stage.reset();
                owned.clear();
            }
        }

    // Each state shows: a lockable widget's lock mark, a knob's bubble, a pressed switch's
    // picture, the learning menus.
    for (int e = 0; e < (int) exhibits.size(); ++e)
    {
        SCOPED_TRACE (exhibits[(size_t) e].name);
        const auto& row = cells[0][(size_t) e];
        const bool lockable = e != 2;
        // For a lockable widget the right side is false, so the pictures must differ; for the
        // click icon it is true, so they must match. Only the cells at scale 1 are compared.
        EXPECT_EQ (samePixels (row[locked], row[normal]), ! lockable);
        EXPECT_EQ (samePixels (row[learning], row[normal]), ! lockable);
        EXPECT_EQ (samePixels (row[pressed], row[normal]), false);
    }

    // The sheet: a header row of states at each scale, a name column, then the cells.
    constexpr int gap = 10, nameWidth = 120, headerHeight = 24;
    // Ten entries, the five states at scale 1 and then those at scale 2, found by s * numStates +
    // state: "pressed x2" is 1 * 5 + 2 = 7.
    std::vector<int> columnWidths;
    int height = headerHeight;

    for (int s = 0; s < 2; ++s)
        for (int state = 0; state < numStates; ++state)
        {
            // The header label is drawn within the column's width, so narrow widgets still get at
            // least 60.
            int w = 60;

            for (const auto& row : cells[(size_t) s])
                w = juce::jmax (w, row[(size_t) state].getWidth());

            columnWidths.push_back (w);
        }

    std::vector<int> rowHeights;

    for (size_t e = 0; e < exhibits.size(); ++e)
    {
        // Both scales share one row, so its height is that of the tallest cell at either scale.
        int h = 0;

        for (int s = 0; s < 2; ++s)
            for (const auto& cell : cells[(size_t) s][e])
                h = juce::jmax (h, cell.getHeight());

        rowHeights.push_back (h);
        height += h + gap;
    }

    int width = nameWidth;

    for (auto w : columnWidths)
        width += w + gap;

    // The sheet is opaque, and the fill shows through wherever a cell is transparent, such as
    // below a menu shorter than its stage.
    juce::Image sheet (juce::Image::RGB, width, height, true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff1c1c1d));
    g.setFont (orbel::OrbelLookAndFeel::fontFrom (orbel::OrbelLookAndFeel::getRegularTypeface(), 14.0f));
    g.setColour (kBoxText);

    int x = nameWidth;

    for (int s = 0; s < 2; ++s)
        for (int state = 0; state < numStates; ++state)
        {
            const auto w = columnWidths[(size_t) (s * numStates + state)];
            g.drawText (juce::String (kStateNames[state]) + " x" + juce::String (s + 1), x, 0, w, headerHeight,
                        juce::Justification::centredLeft);
            x += w + gap;
        }

    int y = headerHeight;

    for (size_t e = 0; e < exhibits.size(); ++e)
    {
        g.setColour (kBoxText);
        g.drawText (exhibits[e].name, 6, y, nameWidth - 8, 20, juce::Justification::centredLeft);
        // Back to the first cell column; the steps below must match those of the header for the
        // labels to line up.
        x = nameWidth;

        for (int s = 0; s < 2; ++s)
            for (int state = 0; state < numStates; ++state)
            {
                g.drawImageAt (cells[(size_t) s][e][(size_t) state], x, y);
                x += columnWidths[(size_t) (s * numStates + state)] + gap;
            }

        y += rowHeights[e] + gap;
    }

    // An empty variable counts as unset. A relative path is taken from the working directory, and
    // an absolute one is used as it is.
    const char* target = std::getenv ("ZAPLING_WIDGET_SHEET");
    const auto file = target != nullptr && *target != 0
                          ? juce::File::getCurrentWorkingDirectory().getChildFile (target)
                          : makeScratchFolder ("gallery").getChildFile ("widgets.png");
    // FileOutputStream appends to an existing file, so without this a second run would put its PNG
    // behind the old one.
    file.deleteFile();
    juce::PNGImageFormat png;
    {
        // The inner scope closes the stream, so the bytes are flushed before the size is read.
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk()) << file.getFullPathName();
        ASSERT_TRUE (png.writeImageToStream (sheet, out));
    }

    // A coarse lower bound that catches an empty or nearly blank sheet; the look itself is not
    // checked here.
    EXPECT_GT (file.getSize(), 10000);
}

} // namespace
