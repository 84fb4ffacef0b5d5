// The editor window: scaling and centring of the design canvas, the display-size list, the
// remembered size, the controls and their parameter bindings, and the status poll.
#include "EditorHarness.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>

namespace
{
// A fixture with nothing added to the harness's editor and processor, for the tests that take no
// parameters.
struct EditorWindow : EditorHarness
{
};

// One window size and what must follow from it: the canvas's scale and offset, the size list's
// selected id and text, and the size that is remembered.
struct SizeCase
{
    int width, height;
    float scale;
    float offsetX, offsetY;
    int sizeId;
    const char* sizeText;
};

// The design canvas is 1200 by 1040. 1044 by 905 takes the smaller scale, 0.87 (905 / 1040 would
// be about 0.8702), so 904.8 rows are used and 0.1 is left above. No item has that size, so id 0
// shows "87%". At 1500 by 1040 the scale is 1.0 and 150 pixels are left on each side.
const SizeCase sizeCases[] = {
    { 1200, 1040, 1.0f, 0.0f, 0.0f, 5, "100%" },
    { 1080, 936, 0.9f, 0.0f, 0.0f, 4, "90%" },
    { 1044, 905, 0.87f, 0.0f, 0.1f, 0, "87%" },
    { 1500, 1040, 1.0f, 150.0f, 0.0f, 5, "100%" },
    { 1800, 1560, 1.5f, 0.0f, 0.0f, 7, "150%" },
    { 720, 624, 0.6f, 0.0f, 0.0f, 2, "60%" },
};

// A fixture run once for each row of sizeCases.
struct EditorSizes : EditorHarness, ::testing::WithParamInterface<SizeCase>
{
};
} // namespace

TEST_P (EditorSizes, CanvasIsScaledCentredAndShownInTheSizeList)
{
    const auto& c = GetParam();
    editor->setSize (c.width, c.height);

    EXPECT_FLOAT_EQ (editor->viewScale(), c.scale);
    // The design origin, mapped through the view transform, is where the canvas's corner lands in
    // the window, so it gives the centring offset.
    const auto origin = juce::Point<float>().transformedBy (editor->view());
    EXPECT_NEAR (origin.x, c.offsetX, 1e-3);
    EXPECT_NEAR (origin.y, c.offsetY, 1e-3);

    // The cast to a reference throws std::bad_cast if the "viewSize" child is not a ComboBox.
    auto& sizeBox = dynamic_cast<juce::ComboBox&> (*editor->findChildWithID ("viewSize"));
    EXPECT_EQ (sizeBox.getSelectedId(), c.sizeId);
    EXPECT_EQ (sizeBox.getText(), c.sizeText);

    // Every resize is written back to the processor, which is where reopening reads it from.
    EXPECT_EQ (processor.editorSize().width, c.width);
    EXPECT_EQ (processor.editorSize().height, c.height);

    // Controls are drawn and hit through the same transform as the painting.
    auto& play = *(&withID ("transportPlay"));
    // getLocalArea maps the button's bounds through its transform into editor coordinates, where
    // they can be compared with the scaled design box.
    const auto area = editor->getLocalArea (&play, play.getLocalBounds().toFloat());
    constexpr auto design = tavro::editorLayout::playButton;
    // Each design coordinate is multiplied by the scale and then moved by the offset, the same sum
    // the painting uses.
    EXPECT_NEAR (area.getX(), (float) design.x * c.scale + c.offsetX, 1e-3);
    EXPECT_NEAR (area.getY(), (float) design.y * c.scale + c.offsetY, 1e-3);
    EXPECT_NEAR (area.getWidth(), (float) design.width * c.scale, 1e-3);
}

// Each instance is named after its size, e.g. "1044x905".
INSTANTIATE_TEST_SUITE_P (Windows, EditorSizes, ::testing::ValuesIn (sizeCases),
                          [] (const auto& testCase)
                          { return std::to_string (testCase.param.width) + "x" + std::to_string (testCase.param.height); });

TEST_F (EditorWindow, OpensAtTheRememberedSize)
{
    // With nothing chosen yet, the editor opens at 1080 by 936, which is 90% and item 4.
    EXPECT_EQ (editor->getWidth(), 1080);
    EXPECT_EQ (editor->getHeight(), 936);
    EXPECT_EQ (dynamic_cast<juce::ComboBox&> (*editor->findChildWithID ("viewSize")).getSelectedId(), 4);

    editor->setSize (1200, 1040);
    // Destroying the editor and opening a new one from the same processor shows that the size
    // lives in the processor.
    editor.reset();
    openEditor();
    EXPECT_EQ (editor->getWidth(), 1200);
    EXPECT_EQ (editor->getHeight(), 1040);
}

// The scripts click and capture where the layout printer says: every control on the canvas sits
// in one of the printed boxes, and every printed box but the painted ones holds one control.
TEST_F (EditorWindow, EveryControlSitsInAPrintedBox)
{
    // A row's boxes are told apart by their index; box 3 of a row named X is "X.3", and any other
    // box uses the name alone.
    const auto nameOf = [] (const tavro::editorLayout::NamedBoxes& named, int i)
    { return named.isRow ? std::string (named.name) + "." + std::to_string (i) : std::string (named.name); };

    // Counts the controls found in each box name; operator[] starts a box it has not seen at zero.
    std::map<std::string, int> controlsIn;
    for (auto* child : allControls())
    {
        // The canvas's controls: the header's, drawn through the view transform, and the panels'.
        // Not the window's resizing corner, the panels and the roll, which span the canvas, nor
        // what a control holds.
        const bool onCanvas = child->getParentComponent() == editor.get() ? child->isTransformed()
                                                                          : dynamic_cast<tavro::EditorPanel*> (child->getParentComponent()) != nullptr;
        if (! onCanvas || dynamic_cast<tavro::EditorPanel*> (child) != nullptr || dynamic_cast<tavro::PianoRoll*> (child) != nullptr)
            continue;

        // Bounds are compared in design coordinates and must match exactly; if several boxes
        // match, the last one wins.
        std::string where;
        for (const auto& named : tavro::editorLayout::namedBoxes)
            for (int i = 0; i < named.boxes.count; ++i)
                if (const auto b = named.boxes[i]; child->getBounds() == juce::Rectangle<int> (b.x, b.y, b.width, b.height))
                    where = nameOf (named, i);

        EXPECT_FALSE (where.empty()) << "control \"" << child->getName() << "\" at " << child->getBounds().toString()
                                     << " is in no printed box";
        ++controlsIn[where];
    }

    const std::set<std::string> painted { "canvas", "roll", "rollSection" };
    // The painted names are skipped whole by the loop's condition; each other box must hold
    // exactly one control, and a box with none reads 0 from the map.
    for (const auto& named : tavro::editorLayout::namedBoxes)
        for (int i = 0; i < named.boxes.count && painted.count (named.name) == 0; ++i)
            EXPECT_EQ (controlsIn[nameOf (named, i)], 1) << nameOf (named, i);
}

// Tab moves through the canvas's controls as they read: top to bottom, and left to right within
// a line (controls side by side whose heights overlap), the header's boxes first.
TEST_F (EditorWindow, TabVisitsTheControlsTopToBottomAndLeftToRight)
{
    std::vector<juce::Rectangle<int>> visited; // design bounds, in the order Tab reaches them
    // The traverser's list is in the order that Tab moves through it.
    for (auto* control : editor->createKeyboardFocusTraverser()->getAllComponents (editor.get()))
    {
        auto* parent = control->getParentComponent();
        // The same filter as in the printed-box test keeps only the canvas's controls.
        if ((parent == editor.get() && control->isTransformed()) || dynamic_cast<tavro::EditorPanel*> (parent) != nullptr)
            visited.push_back (control->getBounds());
    }

    // More than twenty controls are required, so a nearly empty list cannot pass the order checks.
    ASSERT_GT (visited.size(), 20u);
    // Tab starts at the header's input box, given in editor coordinates by designArea.
    EXPECT_EQ (visited.front(), TavroEditor::designArea (tavro::editorLayout::inputBox));
    for (size_t i = 1; i < visited.size(); ++i)
    {
        const auto before = visited[i - 1];
        const auto next = visited[i];
        // Two boxes share a line when their vertical spans overlap: one from 10 to 30 and one from
        // 20 to 40 do, so the second must lie to the right; otherwise it must start at or below
        // the first one's bottom.
        const bool sameLine = next.getY() < before.getBottom() && before.getY() < next.getBottom();
        EXPECT_TRUE (sameLine ? next.getX() > before.getX() : next.getY() >= before.getBottom())
            << before.toString() << " then " << next.toString();
    }
}

TEST_F (EditorWindow, OpeningNeverGrowsBeyondTheRememberedScale)
{
    editor.reset();
    // A width of 1800 would allow 1.5, but a height of 624 allows only 0.6; opening takes the
    // smaller and remembers 720 by 624.
    processor.setEditorSize ({ 1800, 624 });
    openEditor();
    EXPECT_EQ (editor->getWidth(), 720);
    EXPECT_EQ (editor->getHeight(), 624);
    EXPECT_EQ (processor.editorSize().width, 720);
}

TEST_F (EditorWindow, ForcedSizesAreRememberedOnlyWithinTheLimits)
{
    // 1900 by 1600 is beyond 1.5, so 1800 by 1560 is remembered; 600 by 500 is below 0.6, so 720
    // by 624 is remembered.
    editor->setSize (1900, 1600);
    EXPECT_EQ (processor.editorSize().width, 1800);
    EXPECT_EQ (processor.editorSize().height, 1560);
    editor->setSize (600, 500);
    EXPECT_EQ (processor.editorSize().width, 720);
    EXPECT_EQ (processor.editorSize().height, 624);
}

namespace
{
// The largest scale at which the canvas fits the display's user area; the editor here has no
// window around it.
float largestFittingScale()
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    if (display == nullptr)
    {
        // ADD_FAILURE records a failure that does not end the test, and 1.0 lets the caller go on.
        ADD_FAILURE() << "no display";
        return 1.0f;
    }
    const auto area = display->userArea;
    // The arguments are lower, upper, value: a 1920 by 1040 user area gives min(1.6, 1.0) = 1.0,
    // within 0.6 to 1.5.
    return juce::jlimit (0.6f, 1.5f, std::min ((float) area.getWidth() / 1200.0f, (float) area.getHeight() / 1040.0f));
}
} // namespace

// The list offers the sizes that fit the display, and each sets its scale; "Fit screen" leaves
// room around the window.
TEST_F (EditorWindow, DisplaySizeItemsSetTheScale)
{
    auto& sizeBox = dynamic_cast<juce::ComboBox&> (*editor->findChildWithID ("viewSize"));
    EXPECT_EQ (sizeBox.getName(), "Display size");
    // Seven items: "Fit screen" first, then the six percentages.
    ASSERT_EQ (sizeBox.getNumItems(), 7);
    EXPECT_EQ (sizeBox.getItemText (0), "Fit screen");
    EXPECT_EQ (sizeBox.getItemText (6), "150%");

    const auto largest = largestFittingScale();
    // Unless at least one percentage cannot fit, the enabled-item checks below would prove
    // nothing.
    ASSERT_LT (largest, 1.5f) << "the test needs a display smaller than the canvas at 150 %";
    const int percents[] { 60, 75, 90, 100, 125, 150 };
    for (int i = 0; i < 6; ++i)
    {
        // A size fits if its percentage is no more than the largest fitting scale: at 0.95, 60, 75
        // and 90 fit and the rest are disabled.
        const bool fits = (float) percents[i] <= largest * 100.0f;
        // Ids start at 2 for 60% because id 1 is "Fit screen"; isItemEnabled takes an item id.
        EXPECT_EQ (sizeBox.isItemEnabled (i + 2), fits) << percents[i] << "%";
        if (! fits)
            continue;

        // A synchronous notification runs the box's change handler before the next line, so the
        // editor has already resized.
        sizeBox.setSelectedId (i + 2, juce::sendNotificationSync);
        // 1200 times percent / 100 is 12 times percent, e.g. 90% gives 1080.
        EXPECT_EQ (editor->getWidth(), 12 * percents[i]);
        EXPECT_EQ (sizeBox.getSelectedId(), i + 2);
    }

    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    // Fit screen leaves 60 pixels across and 100 down: a 1920 by 1080 area gives min(1.55, 0.942)
    // = 0.942, i.e. 1131 by 980.
    const float fit = juce::jlimit (0.6f, 1.5f, std::min ((float) (area.getWidth() - 60) / 1200.0f,
                                                          (float) (area.getHeight() - 100) / 1040.0f));
    sizeBox.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (editor->getWidth(), juce::roundToInt (1200.0f * fit));
    EXPECT_EQ (editor->getHeight(), juce::roundToInt (1040.0f * fit));
}

// No scale beyond the limits, nor one larger than the display; nor can the window's corner or a
// host drag the editor larger.
TEST_F (EditorWindow, ViewScaleIsClamped)
{
    const auto largest = largestFittingScale();
    // A scale of 2.0 falls to the largest that fits the display, which is at most 1.5.
    editor->setViewScale (2.0f);
    EXPECT_EQ (editor->getWidth(), juce::roundToInt (1200.0f * largest));
    EXPECT_EQ (editor->getHeight(), juce::roundToInt (1040.0f * largest));
    // The constrainer's maximum is that same size, so neither the resizing corner nor a host can
    // make the window larger.
    EXPECT_EQ (editor->getConstrainer()->getMaximumWidth(), juce::roundToInt (1200.0f * largest));
    EXPECT_EQ (editor->getConstrainer()->getMaximumHeight(), juce::roundToInt (1040.0f * largest));

    // A scale of 0.1 rises to the lower limit of 0.6, giving 720 by 624.
    editor->setViewScale (0.1f);
    EXPECT_EQ (editor->getWidth(), 720);
    EXPECT_EQ (editor->getHeight(), 624);
}

TEST_F (EditorWindow, ControlsCarryTheirNamesAndTooltips)
{
    struct Expected
    {
        const char* name;
        const char* tooltip;
    };
    const Expected controls[] = {
        { "ROOT NOTE", "Root note for the entire melody." },
        { "PITCH RANGE", "Number of octaves available to the melody." },
        { "MANUAL TEMPO", "Used when DAW tempo sync is unavailable or switched off." },
        { "Generation seed", "Reproducible generation number. Generate and Variation advance it." },
        { "Audition sound", "Audition sound only. MIDI export works with any destination synth." },
        { "SYNC TO DAW", "Use DAW tempo and follow its playback. Local PLAY/STOP temporarily overrides transport "
                         "until the next DAW start/stop." },
        { "GENERATE", "Create a new melody with the settings below. Locked notes are preserved." },
        { "DRAG MIDI", "Drag this melody as a MIDI file onto a DAW instrument track. SAVE MIDI is the fallback. "
                       "With the chain on, drags the whole chain." },
        { "Play or stop melody", "Play or stop TAVRO. Audition at the DAW tempo even when its transport is stopped. "
                                 "Space also toggles playback." },
        { "UNDO", "Take back the last change to the melody. Ctrl+Z also undoes." },
        { "OPEN PHRASE", "Open a TAVRO phrase file. Undo returns to the melody you had." },
        { "OPEN BANK", "Open a TAVRO bank file with all eight patterns and the chain. Undo returns to the bank you had." },
        { "SAVE BANK", "Save all eight patterns and the chain as a TAVRO bank file." },
        { "REVERSE", "Play the melody backwards. Locked notes stay in place. Undo is available." },
        { "Piano roll", "Click or drag to draw pitches; the step you click is selected. Arrows select a step and "
                        "move its pitch; R, A, S and L set rest, accent, slide and lock." },
    };

    for (const auto& c : controls)
    {
        // SCOPED_TRACE adds the control's name to every failure inside this pass.
        SCOPED_TRACE (c.name);
        auto& control = named<juce::Component> (c.name);
        auto* client = dynamic_cast<juce::SettableTooltipClient*> (&control);
        // A control that cannot carry a tooltip ends the test here, instead of dereferencing null
        // below.
        ASSERT_NE (client, nullptr);
        EXPECT_EQ (client->getTooltip(), c.tooltip);
    }

    // Index 9 is the tenth scale item; the default phrase uses it.
    EXPECT_EQ (named<juce::ComboBox> ("SCALE").getItemText (9), "Phrygian dominant");
    EXPECT_EQ (named<juce::ComboBox> ("SCALE").getText(), "Phrygian dominant");
    EXPECT_EQ (named<juce::ComboBox> ("PHRASE LENGTH").getText(), "2 bars / 32 steps");
    EXPECT_EQ (named<juce::ComboBox> ("PITCH RANGE").getText(), "2 octaves");
    // The note-length slider runs from 10 to 95 and starts at 65.
    EXPECT_EQ (named<juce::Slider> ("NOTE LENGTH").getMinimum(), 10.0);
    EXPECT_EQ (named<juce::Slider> ("NOTE LENGTH").getMaximum(), 95.0);
    EXPECT_EQ (named<juce::Slider> ("NOTE LENGTH").getValue(), 65.0);
    EXPECT_EQ (seedField().getText(), "1");
    EXPECT_EQ (stepInfo().getText(), "STEP 1   /   C3   /   2 bars");
    EXPECT_EQ (named<juce::Label> ("Hint line").getText(),
               "Draw pitch   Shift: rest   Right-click: accent   Alt: lock   Ctrl: slide   Arrows: edit");
}

TEST_F (EditorWindow, ParameterControlsFollowTheHostParameters)
{
    auto& level = named<juce::Slider> ("Audition volume");
    // The text shows twice the value as a percentage: 0.18 reads "36%", and "50%" reads back as
    // 0.25.
    EXPECT_EQ (level.getTextFromValue (0.18), "36%");
    EXPECT_DOUBLE_EQ (level.getValueFromText ("50%"), 0.25);
    // The slider starts at 0.18, which is shown as 36%.
    EXPECT_EQ (level.getTextFromValue (level.getValue()), "36%");

    // A synchronous change reaches the host parameter at once.
    level.setValue (0.25, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (processor.parameterValues().level(), 0.25f);

    auto& follow = named<juce::Button> ("SYNC TO DAW");
    EXPECT_TRUE (follow.getToggleState());
    // The sync toggle starts on, so one click turns following off.
    click (follow);
    EXPECT_FALSE (processor.parameterValues().follow());

    auto& tone = named<juce::ComboBox> ("Audition sound");
    EXPECT_EQ (tone.getText(), "Soft lead");
    // Item ids run one above the tone's index: id 3 is tone 2.
    tone.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (processor.parameterValues().tone(), 2);

    // The binding runs both ways: a change made on the host's side is shown on the button.
    hostParameter (processor, tavro::parameters::monitor.id).setValueNotifyingHost (0.0f);
    EXPECT_FALSE (named<juce::Button> ("MONITOR SOUND").getToggleState());
}

namespace
{
struct TransportCase
{
    // The status fields reported by the processor, and the caption and state text the editor must
    // show for them.
    bool playing, following, localOverride;
    const char* caption;
    const char* state;
};

struct EditorTransport : EditorHarness, ::testing::WithParamInterface<TransportCase>
{
};
} // namespace

TEST_P (EditorTransport, TimerShowsThePlaybackState)
{
    const auto& c = GetParam();
    // report sets the status that the processor publishes; the editor reads it only on a tick of
    // its poll.
    processor.report ([&] (tavro::PlaybackStatus& s)
                      {
                          s.playing = c.playing;
                          s.following = c.following;
                          s.localOverride = c.localOverride;
                          // A tempo of 128.26 is shown with one decimal as 128.3.
                          s.tempo = 128.26;
                      });
    editor->timerCallback();

    EXPECT_EQ ((&withID ("transportPlay"))->getName(), "Play or stop melody");
    EXPECT_EQ (dynamic_cast<juce::Button&> (*(&withID ("transportPlay"))).getButtonText(), c.caption);
    EXPECT_EQ (named<juce::Label> ("Transport state").getText(), c.state);
    // Manual tempo and its label are disabled whenever the host's tempo is followed.
    EXPECT_EQ (named<juce::Slider> ("MANUAL TEMPO").isEnabled(), ! c.following);
    EXPECT_EQ (labelShowing ("MANUAL TEMPO").isEnabled(), ! c.following);
    EXPECT_EQ (statusLine().getText(),
               juce::String ("128.3 BPM  /  ") + (c.following ? "DAW tempo" : "Internal tempo") + "  /  2 bars");
}

INSTANTIATE_TEST_SUITE_P (States, EditorTransport,
                          ::testing::Values (TransportCase { false, false, false, "PLAY", "Ready to play" },
                                             TransportCase { false, true, false, "PLAY", "Ready to play" },
                                             TransportCase { true, true, false, "STOP", "Playing with your DAW" },
                                             TransportCase { true, true, true, "STOP", "Preview playing" },
                                             TransportCase { true, false, false, "STOP", "Preview playing" }));

TEST_F (EditorWindow, StatusLineNamesTheBarsOfThePhrase)
{
    // Item 1 reads "1 bar" and item 3 reads "4 bars"; the step line ends the same way as the
    // status line.
    for (const auto& [id, bars] : { std::pair { 1, "1 bar" }, std::pair { 3, "4 bars" } })
    {
        named<juce::ComboBox> ("PHRASE LENGTH").setSelectedId (id, juce::sendNotificationSync);
        // The status line is rebuilt on the poll's tick, not when the box changes.
        editor->timerCallback();
        EXPECT_TRUE (statusLine().getText().endsWith (juce::String ("  /  ") + bars));
        EXPECT_TRUE (stepInfo().getText().endsWith (juce::String ("   /   ") + bars));
    }
    // With nothing followed, the default phrase's 145 BPM is shown as the internal tempo.
    EXPECT_TRUE (statusLine().getText().startsWith ("145.0 BPM  /  Internal tempo"));
}

// The roll's row names, the step line and the key played in spell notes as the phrase's key does.
TEST_F (EditorWindow, NoteNamesFollowTheSpellingOfTheKey)
{
    struct Case
    {
        int key;
        vn::ScaleIndex scale;
        std::array<const char*, 7> names;
    };
    const Case cases[] = {
        { 0, vn::phrygianDominant, { "C3", "Db3", "E3", "F3", "G3", "Ab3", "Bb3" } },
        { 4, vn::majorIonian, { "E3", "F#3", "G#3", "A3", "B3", "C#4", "D#4" } },
    };

    for (const auto& c : cases)
    {
        auto phrase = editor->editing().melody();
        phrase.key = c.key;
        // Octave 1 places the root in the names' octave 3, as both cases show.
        phrase.octave = 1;
        phrase.scale = c.scale;
        for (int degree = 0; degree < 7; ++degree)
        {
            phrase.steps[0].degree = degree;
            // Each degree goes back through adopt, and step 0 is selected, so the step line shows
            // that step's note.
            adopt (phrase);
            selectStep (0);
            EXPECT_TRUE (stepInfo().getText().contains ("   /   " + juce::String (c.names[(size_t) degree]) + "   /   "))
                << stepInfo().getText();
        }
    }
}

TEST_F (EditorWindow, AMessageHoldsTheStatusLineUntilItsTimeIsUp)
{
    // The time is taken before the message is shown, so the five-second hold is measured from
    // here.
    const auto shown = now();
    editor->showStatus ("Saved / loaded successfully");
    // A tick while the message is held must not replace it with the tempo line.
    editor->timerCallback();
    EXPECT_EQ (statusLine().getText(), "Saved / loaded successfully");
    EXPECT_TRUE (statusHeldForFiveSecondsSince (shown));

    // Releasing the hold early stands in for the five seconds passing.
    editor->releaseStatusLine();
    editor->timerCallback();
    EXPECT_EQ (statusLine().getText(), "145.0 BPM  /  Internal tempo  /  2 bars");
}

TEST_F (EditorWindow, ClosingKeepsThePhraseAndTheSize)
{
    // GENERATE changes the phrase and adds an undo entry, so reopening can show which of the two
    // carries over.
    click ("GENERATE");
    const auto phrase = editor->editing().melody();
    editor->setSize (1200, 1040);
    editor.reset();

    EXPECT_EQ (processor.melody(), phrase);
    openEditor();
    EXPECT_EQ (editor->editing().melody(), phrase);
    // The new editor starts with no history, so UNDO is disabled.
    EXPECT_TRUE (editor->editing().undoHistory().empty());
    EXPECT_FALSE (button ("UNDO").isEnabled());
    EXPECT_EQ (editor->getWidth(), 1200);
}

// A key played in shows in the status line with its shift; the roll keeps the phrase as written.
TEST_F (EditorWindow, StatusLineShowsTheKeyPlayedInAndItsShift)
{
    struct Case { float mode; int key; const char* shown; };
    // The modes are the MIDI input box's items by index: 1 Transpose, 2 Follow scale, 3 Play while
    // held, 0 Off. With key 0 and octave 0, note 36 is the reference, so 45 shows +9 and 34 shows
    // -2; a single degree is written "degree". Off adds nothing after the bar count.
    const Case cases[] = {
        { 1.0f, 45, "  /  Input: A2  +9" },
        { 1.0f, 34, "  /  Input: A#1  -2" },
        { 2.0f, 45, "  /  Input: A2  +5 degrees" },
        { 2.0f, 38, "  /  Input: D2  +1 degree" },
        { 3.0f, 36, "  /  Input: C2  0" },
        { 0.0f, 45, "  /  2 bars" },
    };

    auto phrase = editor->editing().melody();
    phrase.key = 0;
    phrase.octave = 0;
    phrase.scale = 1;
    ASSERT_TRUE (processor.setMelody (phrase));
    // The tick makes the editor take up the processor's phrase before any input is played.
    editor->timerCallback();
    // The processor is prepared once, at 48 kHz with 512-sample blocks, before blocks are
    // processed.
    processor.prepareToPlay (48000.0, 512);

    for (const auto& c : cases)
    {
        setHostParameter (processor, tavro::parameters::midiInput.id, c.mode);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        // A note-on on channel 1 at velocity 100, placed at the block's first sample.
        midi.addEvent (juce::MidiMessage::noteOn (1, c.key, (juce::uint8) 100), 0);
        processor.processBlock (buffer, midi);

        editor->timerCallback();
        EXPECT_TRUE (statusLine().getText().endsWith (c.shown)) << statusLine().getText();
        // The key played shifts only what is heard and shown; the editor's phrase is as written.
        EXPECT_EQ (editor->editing().melody(), phrase);
    }
}

TEST_F (EditorWindow, TheMidiInputBoxIsTheHostParameter)
{
    auto& box = named<juce::ComboBox> ("MIDI input");
    juce::StringArray items;
    for (int i = 0; i < box.getNumItems(); ++i)
        items.add (box.getItemText (i));
    EXPECT_EQ (items, (juce::StringArray { "Off", "Transpose", "Follow scale", "Play while held" }));
    EXPECT_EQ (box.getText(), "Off");

    box.setSelectedItemIndex (2, juce::sendNotificationSync);
    // Index 2 is "Follow scale".
    EXPECT_EQ (processor.parameterValues().midiInput(), tavro::MidiInputMode::followScale);

    // A host value of 3 moves the box to its fourth item.
    setHostParameter (processor, tavro::parameters::midiInput.id, 3.0f);
    EXPECT_EQ (box.getText(), "Play while held");
}

// Outside any window (not shown yet, or taken out of the host's window) no refresh drives the
// status poll; a timer must, or the editor would show a stale transport when it comes back.
TEST_F (EditorWindow, ThePollRunsWithoutAWindow)
{
    // With no peer the editor is not on the desktop, so no window's repaint is driving it.
    ASSERT_EQ (editor->getPeer(), nullptr);
    for (const bool playing : { true, false })
    {
        processor.report ([&] (tavro::PlaybackStatus& s) { s.playing = playing; });
        EXPECT_TRUE (runUntil ([&] { return withID<juce::Button> ("transportPlay").getButtonText() == (playing ? "STOP" : "PLAY"); }))
            << "the PLAY button did not follow the transport";
    }
}
