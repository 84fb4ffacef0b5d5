// A panel of the editor: a group of controls with the captions painted among them, given the
// working phrase and a small interface to the window that holds it.
//
// Like the piano roll, every panel spans the whole design canvas at the canvas origin under the
// view transform, so that its captions and controls are drawn with exactly the transform the
// window would use for them; a panel takes no clicks itself, only its controls do. Each control
// sits at its named box of the layout. The panel's rounded shape belongs to the canvas, which
// the window paints in window pixels behind every panel.
//
// Message thread only.
#pragma once

#include "EditorLayout.h"
#include "Melody.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>

namespace tavro
{

// What a panel asks of the window that holds it.
struct PanelHost
{
    virtual ~PanelHost() = default;
    // Holds a message in the status line for a few seconds.
    virtual void showStatus (const juce::String&) = 0;
    // A command changed the working phrase: every panel and the roll show it.
    virtual void committed() = 0;
    // A setting control changed: the settings of every panel, read together, become one change.
    virtual void settingsChanged() = 0;
    // Hands on a seed still being typed, as Return would.
    virtual void takeTypedSeed() = 0;
};

class EditorPanel : public juce::Component
{
public:
    // The look is the window's: controls take some colours from it when they are styled, before
    // the panel is in the window.
    EditorPanel (const juce::String& name, juce::LookAndFeel& look)
    {
        setLookAndFeel (&look);
        setName (name);
        setInterceptsMouseClicks (false, true);
        setBounds (0, 0, editorLayout::canvasWidth, editorLayout::canvasHeight);
    }

    ~EditorPanel() override { setLookAndFeel (nullptr); }

    // Shows the working phrase in the panel's controls, without their change notifications.
    virtual void show() {}
    // Writes the panel's settings into a candidate phrase.
    virtual void readSettings (vn::Melody&) const {}

protected:
    // Adds the controls at the boxes named so in the layout, a row's in its order.
    void place (const char* boxName, std::initializer_list<juce::Component*> controls)
    {
        for (const auto& named : editorLayout::namedBoxes)
        {
            if (juce::String (named.name) != boxName)
                continue;

            jassert ((int) controls.size() == named.boxes.count);
            int i = 0;
            for (auto* control : controls)
            {
                const auto box = named.boxes[i++];
                control->setBounds (box.x, box.y, box.width, box.height);
                addAndMakeVisible (*control);
            }
            return;
        }
        jassertfalse; // no box of that name
    }
};

} // namespace tavro
