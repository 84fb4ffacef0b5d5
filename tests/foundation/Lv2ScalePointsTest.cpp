// The built LV2 bundle read through lilv, as hosts read it: every scale point that a host
// offers by its label must carry the value that makes the plug-in take that label's choice
// (the LV2 wrapper takes a host's value in the parameter's own range).
#include <juce_audio_processors/juce_audio_processors.h>
#include <lilv/lilv.h>

#include <gtest/gtest.h>

#include <memory>

namespace
{

// Each deleter lets a std::unique_ptr free its lilv object with the matching free call, even when
// a failed ASSERT returns early.
struct WorldDeleter
{
    void operator() (LilvWorld* world) const { lilv_world_free (world); }
};

struct NodeDeleter
{
    void operator() (LilvNode* node) const { lilv_node_free (node); }
};

using Node = std::unique_ptr<LilvNode, NodeDeleter>;

struct NodesDeleter
{
    void operator() (LilvNodes* nodes) const { lilv_nodes_free (nodes); }
};

using Nodes = std::unique_ptr<LilvNodes, NodesDeleter>;

// Matches the plug-in URI, a colon and the parameter ID. Parameters that are not ranged are
// skipped, and nullptr means that no parameter matched.
const juce::RangedAudioParameter* parameterWithUri (const juce::AudioProcessor& processor, const juce::String& uri)
{
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (parameter))
            if (uri == juce::String (TAVRO_LV2_URI) + ":" + ranged->getParameterID())
                return ranged;
    return nullptr;
}

} // namespace

TEST (Lv2Bundle, ScalePointsCarryTheValuesThatSelectTheirLabels)
{
    const juce::ScopedJuceInitialiser_GUI framework;
    const std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());

    std::unique_ptr<LilvWorld, WorldDeleter> world (lilv_world_new());
    // The bundle is a folder, so its URI ends in a slash.
    const Node bundle (lilv_new_file_uri (world.get(), nullptr, TAVRO_LV2_BUNDLE "/"));
    lilv_world_load_bundle (world.get(), bundle.get());

    const Node plugin (lilv_new_uri (world.get(), TAVRO_LV2_URI));
    // Counts the files loaded for the plug-in; 0 means the bundle says nothing about this URI.
    ASSERT_GT (lilv_world_load_resource (world.get(), plugin.get()), 0);
    const Node writable (lilv_new_uri (world.get(), "http://lv2plug.in/ns/ext/patch#writable"));
    const Node scalePoint (lilv_new_uri (world.get(), LILV_NS_LV2 "scalePoint"));
    const Node label (lilv_new_uri (world.get(), LILV_NS_RDFS "label"));
    const Node value (lilv_new_uri (world.get(), LILV_NS_RDF "value"));

    const Nodes parameters (lilv_world_find_nodes (world.get(), plugin.get(), writable.get(), nullptr));
    // Each processor parameter must be offered to hosts as exactly one writable property.
    ASSERT_EQ (lilv_nodes_size (parameters.get()), (unsigned) processor->getParameters().size());

    int pointsSeen = 0;
    LILV_FOREACH (nodes, i, parameters.get())
    {
        const auto* parameterNode = lilv_nodes_get (parameters.get(), i);
        const juce::String uri (lilv_node_as_uri (parameterNode));
        SCOPED_TRACE (uri);
        const auto* parameter = parameterWithUri (*processor, uri);
        ASSERT_NE (parameter, nullptr);

        const Nodes points (lilv_world_find_nodes (world.get(), parameterNode, scalePoint.get(), nullptr));
        LILV_FOREACH (nodes, p, points.get())
        {
            const auto* point = lilv_nodes_get (points.get(), p);
            const Node pointLabel (lilv_world_get (world.get(), point, label.get(), nullptr));
            const Node pointValue (lilv_world_get (world.get(), point, value.get(), nullptr));
            ASSERT_TRUE (pointLabel && pointValue);
            // The host sends values in the parameter's own range, so each one is normalised before
            // its text is asked for. For a choice ranging from 0 to 2, the value 2 becomes 1 and
            // must show the third label.
            const auto hostValue = lilv_node_as_float (pointValue.get());
            EXPECT_EQ (parameter->getText (parameter->convertTo0to1 (hostValue), 1024),
                       juce::String (lilv_node_as_string (pointLabel.get())))
                << "at the value " << hostValue;
            ++pointsSeen;
        }
        // Only parameters that have scale points are checked, and then a host must see one point
        // per step, for example three points for a three-way choice.
        if (lilv_nodes_size (points.get()) > 0)
        {
            EXPECT_EQ ((int) lilv_nodes_size (points.get()), parameter->getNumSteps());
        }
    }
    // "follow" and "monitor" have two points each, "tone" three.
    EXPECT_EQ (pointsSeen, 7);
}
