// The built LV2 bundle as hosts use it, through lilv: its description, and instances of the
// plug-in driven through the LV2 interface.
#include <juce_audio_processors/juce_audio_processors.h>
#include <lilv/lilv.h>

// Only the LV2 headers between this macro and its matching end are compiled with -Wparentheses
// silenced on GCC-like compilers.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wparentheses")
#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace
{

// These deleters let unique_ptr own lilv objects, so each one is freed on every way out of a test,
// including the early returns that ASSERT macros make.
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

// A parameter matches when the URI is the plug-in URI, a colon and its parameter ID, so the ID
// "tone" matches "<plug-in URI>:tone". Parameters that are not ranged are skipped, and nullptr
// comes back when nothing matches.
const juce::RangedAudioParameter* parameterWithUri (const juce::AudioProcessor& processor, const juce::String& uri)
{
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (parameter))
            if (uri == juce::String (TAVRO_LV2_URI) + ":" + ranged->getParameterID())
                return ranged;
    return nullptr;
}

} // namespace

// Every scale point that a host offers by its label must carry the value that makes the
// plug-in take that label's choice (the LV2 wrapper takes a host's value in the parameter's
// own range).
TEST (Lv2Bundle, ScalePointsCarryTheValuesThatSelectTheirLabels)
{
    // The initialiser is declared before the processor, so it is destroyed after it and the
    // framework outlives the processor.
    const juce::ScopedJuceInitialiser_GUI framework;
    const std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());

    std::unique_ptr<LilvWorld, WorldDeleter> world (lilv_world_new());
    // The trailing slash makes the bundle URI a directory, which is the form lilv expects for a
    // bundle.
    const Node bundle (lilv_new_file_uri (world.get(), nullptr, TAVRO_LV2_BUNDLE "/"));
    lilv_world_load_bundle (world.get(), bundle.get());

    const Node plugin (lilv_new_uri (world.get(), TAVRO_LV2_URI));
    // lilv_world_load_resource returns how many files it loaded, so zero means the plug-in's
    // description was not found in the bundle.
    ASSERT_GT (lilv_world_load_resource (world.get(), plugin.get()), 0);
    const Node writable (lilv_new_uri (world.get(), "http://lv2plug.in/ns/ext/patch#writable"));
    const Node scalePoint (lilv_new_uri (world.get(), LILV_NS_LV2 "scalePoint"));
    const Node label (lilv_new_uri (world.get(), LILV_NS_RDFS "label"));
    const Node value (lilv_new_uri (world.get(), LILV_NS_RDF "value"));

    // Every object of patch:writable on the plug-in is collected, and there must be as many as the
    // processor has parameters.
    const Nodes parameters (lilv_world_find_nodes (world.get(), plugin.get(), writable.get(), nullptr));
    ASSERT_EQ (lilv_nodes_size (parameters.get()), (unsigned) processor->getParameters().size());

    int pointsSeen = 0;
    LILV_FOREACH (nodes, i, parameters.get())
    {
        const auto* parameterNode = lilv_nodes_get (parameters.get(), i);
        const juce::String uri (lilv_node_as_uri (parameterNode));
        SCOPED_TRACE (uri);
        // An ASSERT inside the loop ends the whole test at the first URI that names no parameter.
        const auto* parameter = parameterWithUri (*processor, uri);
        ASSERT_NE (parameter, nullptr);

        const Nodes points (lilv_world_find_nodes (world.get(), parameterNode, scalePoint.get(), nullptr));
        LILV_FOREACH (nodes, p, points.get())
        {
            const auto* point = lilv_nodes_get (points.get(), p);
            const Node pointLabel (lilv_world_get (world.get(), point, label.get(), nullptr));
            const Node pointValue (lilv_world_get (world.get(), point, value.get(), nullptr));
            ASSERT_TRUE (pointLabel && pointValue);
            // The host value is in the parameter's own range, but getText takes a normalised
            // value, hence convertTo0to1. For a parameter ranged 0 to 2 with three labels, the
            // value 2 becomes 1.0 and should give the third label. The limit of 1024 keeps labels
            // from being cut short.
            const auto hostValue = lilv_node_as_float (pointValue.get());
            EXPECT_EQ (parameter->getText (parameter->convertTo0to1 (hostValue), 1024),
                       juce::String (lilv_node_as_string (pointLabel.get())))
                << "at the value " << hostValue;
            ++pointsSeen;
        }
        // Parameters without scale points skip this check. Those with points must have one point
        // per step, so that every step has a label.
        if (lilv_nodes_size (points.get()) > 0)
        {
            EXPECT_EQ ((int) lilv_nodes_size (points.get()), parameter->getNumSteps());
        }
    }
    // "follow", "monitor" and "chain" have two points each, "tone" three, "midiInput" four,
    // "pattern" eight.
    EXPECT_EQ (pointsSeen, 21);
}

namespace
{

// A minimal LV2 host: the features the plug-in requires, and one instance with every port
// connected to buffers of its own.
class Host
{
public:
    // The world, bundle and plug-in URI members are initialised before this body runs. If the URI
    // is not found among all plugins, plugin stays nullptr.
    Host()
    {
        lilv_world_load_bundle (world.get(), bundle.get());
        lilv_world_load_resource (world.get(), pluginUri.get());
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world.get()), pluginUri.get());
    }

    // Deactivation comes before freeing. This matches the activation that instantiate performs on
    // every instance it returns.
    struct InstanceDeleter
    {
        void operator() (LilvInstance* instance) const
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
    };

    using Instance = std::unique_ptr<LilvInstance, InstanceDeleter>;

    struct StateDeleter
    {
        void operator() (LilvState* state) const { lilv_state_free (state); }
    };

    using State = std::unique_ptr<LilvState, StateDeleter>;

    // Ports are connected by index, on the assumption that ports 0 and 1 are audio, 2 and 3 are
    // atom input and output, and 4 to 6 are latency, free-wheeling and enabled. Every instance is
    // connected to the same buffers, so running one changes what the others' ports hold. A failed
    // instantiation returns nullptr with nothing connected or activated.
    Instance instantiate()
    {
        Instance instance (lilv_plugin_instantiate (plugin, 48000.0, features.data()));
        if (instance == nullptr)
            return instance;
        for (uint32_t i = 0; i < audio.size(); ++i)
            lilv_instance_connect_port (instance.get(), i, audio[i].data());
        lilv_instance_connect_port (instance.get(), 2, input.data());
        lilv_instance_connect_port (instance.get(), 3, output.data());
        lilv_instance_connect_port (instance.get(), 4, &latency);
        lilv_instance_connect_port (instance.get(), 5, &freeWheeling);
        lilv_instance_connect_port (instance.get(), 6, &enabled);
        lilv_instance_activate (instance.get());
        return instance;
    }

    // One block whose input carries a parameter change, as a host sends it.
    void runWithParameterChange (LilvInstance* instance, const char* parameter, float value)
    {
        // The forge writes into the input buffer a sequence holding one event at frame 0. That
        // event is a patch:Set object whose property is the parameter's URI, in the same form
        // parameterWithUri matches, and whose value is a float. Popping the object and then the
        // sequence closes each frame and fills in its size.
        LV2_Atom_Forge forge;
        lv2_atom_forge_init (&forge, &mapFeature);
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (input.data()), sizeof (input));
        LV2_Atom_Forge_Frame sequence, object;
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);
        lv2_atom_forge_frame_time (&forge, 0);
        lv2_atom_forge_object (&forge, &object, 0, map (LV2_PATCH__Set));
        lv2_atom_forge_key (&forge, map (LV2_PATCH__property));
        lv2_atom_forge_urid (&forge, map ((std::string (TAVRO_LV2_URI) + ":" + parameter).c_str()));
        lv2_atom_forge_key (&forge, map (LV2_PATCH__value));
        lv2_atom_forge_float (&forge, value);
        lv2_atom_forge_pop (&forge, &object);
        lv2_atom_forge_pop (&forge, &sequence);

        // Before a run, the output sequence's atom size tells the plug-in how much space it may
        // write into. This is reset on each call because the plug-in's output can overwrite it.
        auto* out = reinterpret_cast<LV2_Atom_Sequence*> (output.data());
        out->atom.size = (uint32_t) sizeof (output) - (uint32_t) sizeof (LV2_Atom);
        lilv_instance_run (instance, blockSize);
    }

    // The null directory arguments mean no files are involved. The flags limit the state to plain,
    // portable values, and the caller owns the result.
    State save (LilvInstance* instance)
    {
        return State (lilv_state_new_from_instance (plugin, instance, &mapFeature, nullptr, nullptr, nullptr, nullptr,
                                                    nullptr, nullptr, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE,
                                                    features.data()));
    }

    void restore (const LilvState* state, LilvInstance* instance)
    {
        lilv_state_restore (state, instance, nullptr, nullptr, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features.data());
    }

    LilvWorld* getWorld() const { return world.get(); }

private:
    // URIDs are the index of the URI plus one, so 0 is never handed out. The first new URI maps to
    // 1, the next new one to 2, and asking again for the first returns 1. The search is linear.
    static LV2_URID mapUri (LV2_URID_Map_Handle handle, const char* uri)
    {
        auto& uris = static_cast<Host*> (handle)->uris;
        for (size_t i = 0; i < uris.size(); ++i)
            if (uris[i] == uri)
                return (LV2_URID) i + 1;
        uris.emplace_back (uri);
        return (LV2_URID) uris.size();
    }

    LV2_URID map (const char* uri) { return mapUri (this, uri); }

    // This is both the frame count of every run and the maximum block length announced to the
    // plug-in. The audio buffers are sized by it too.
    static constexpr uint32_t blockSize = 256;

    std::unique_ptr<LilvWorld, WorldDeleter> world { lilv_world_new() };
    const Node bundle { lilv_new_file_uri (world.get(), nullptr, TAVRO_LV2_BUNDLE "/") };
    const Node pluginUri { lilv_new_uri (world.get(), TAVRO_LV2_URI) };
    const LilvPlugin* plugin = nullptr;

    // The uris member is declared before mapFeature and options. The options initialiser calls
    // map, so moving uris below it would use an unconstructed vector.
    std::vector<std::string> uris;
    LV2_URID_Map mapFeature { this, mapUri };
    int32_t maxBlockLength = (int32_t) blockSize;
    // The all-zero second entry terminates the options array.
    const std::array<LV2_Options_Option, 2> options { { { LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__maxBlockLength),
                                                          sizeof (int32_t), map (LV2_ATOM__Int), &maxBlockLength },
                                                        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } } };
    const LV2_Feature mapFeatureEntry { LV2_URID__map, &mapFeature };
    const LV2_Feature optionsEntry { LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (options.data()) };
    const LV2_Feature boundedEntry { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    // The null last entry terminates the feature list that lilv passes to the plug-in.
    const std::array<const LV2_Feature*, 4> features { { &mapFeatureEntry, &optionsEntry, &boundedEntry, nullptr } };

    std::array<std::array<float, blockSize>, 2> audio {};
    // Both atom buffers are aligned to 8 bytes, as LV2 atoms are laid out in 64-bit units.
    alignas (8) std::array<char, 4096> input {};
    alignas (8) std::array<char, 16384> output {};
    // These control values are connected to ports 4 to 6. Nothing in this code changes the
    // free-wheeling and enabled values after this point.
    float latency = 0.0f, freeWheeling = 0.0f, enabled = 1.0f;
};

} // namespace

// What a host saves of one instance, through the plug-in's state interface, restores another
// instance to the same state; a parameter set by the host in a block is part of it.
TEST (Lv2Bundle, StateSavedThroughTheHostInterfaceRestoresAnotherInstance)
{
    // All three instances come from one host and share its buffers. The fresh instance is never
    // run.
    Host host;
    const auto changed = host.instantiate();
    const auto restored = host.instantiate();
    const auto fresh = host.instantiate();
    ASSERT_TRUE (changed && restored && fresh);

    host.runWithParameterChange (changed.get(), "tone", 2.0f);
    const auto saved = host.save (changed.get());
    ASSERT_NE (saved, nullptr);
    // A state that differs from that of an untouched instance shows that the parameter change
    // reached the saved state. The temporary state from fresh is freed at the end of this
    // statement.
    EXPECT_FALSE (lilv_state_equals (saved.get(), host.save (fresh.get()).get()));

    host.restore (saved.get(), restored.get());
    // Saving the restored instance again must give a state equal to the one that was restored into
    // it.
    EXPECT_TRUE (lilv_state_equals (saved.get(), host.save (restored.get()).get()));
}
