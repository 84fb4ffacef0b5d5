# One static library per unit of source/, each with its own folders as its include path and linked
# only to the units below it, so that an include against the direction does not compile:
#
#   model  <-  engine, persistence, editing  <-  plugin  <-  editor  <-  app  <-  formats (Tavro)
#
# model and editing without the framework. `tools/include-graph.py` prints the same graph from
# the #include lines and fails on a circle or an include against it (test structure.include_graph);
# `cmake --graphviz=targets.dot <tree>` draws the targets' links.
#
# The framework is compiled once per tree, into tavro_framework, with the definitions that the
# framework's plug-in target gives its shared code (the plug-in's name, formats and codes), so that
# its modules and every unit that includes its headers see what they saw inside that target.
# Included after the plug-in target exists.

set(TAVRO_SOURCE ${PROJECT_SOURCE_DIR}/source)

# The plug-in target's definitions, in two parts. The shared code alone may see which formats are
# built (JucePlugin_Build_*) and that it is the shared code: each format's wrapper defines those
# for itself, so they must not reach it through the libraries' interfaces.
get_target_property(TAVRO_PLUGIN_DEFINITIONS Tavro COMPILE_DEFINITIONS)
set(TAVRO_SHARED_CODE_ONLY "^(JucePlugin_Build_|JUCE_SHARED_CODE)")
set(TAVRO_SHARED_CODE_DEFINITIONS ${TAVRO_PLUGIN_DEFINITIONS})
list(FILTER TAVRO_SHARED_CODE_DEFINITIONS INCLUDE REGEX "${TAVRO_SHARED_CODE_ONLY}")
list(FILTER TAVRO_PLUGIN_DEFINITIONS EXCLUDE REGEX "${TAVRO_SHARED_CODE_ONLY}")

# What every library that goes into the plug-in's modules shares with the plug-in target's own
# code: position-independent code, hidden symbols, and the shared code's definitions (given to
# each target directly: an interface library carrying them would be dropped where the
# framework's interface, which reads the framework's own definitions, has reached it first).
function(tavro_plugin_code target)
    set_target_properties(${target} PROPERTIES
        POSITION_INDEPENDENT_CODE TRUE
        VISIBILITY_INLINES_HIDDEN TRUE
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden)
    target_compile_definitions(${target} PRIVATE ${TAVRO_SHARED_CODE_DEFINITIONS})
endfunction()

# The framework's modules are interface libraries that add their sources to whatever links them:
# linked privately here, they are compiled here alone, and their include folders and definitions
# reach the units through the two interface properties below.
add_library(tavro_framework STATIC)
tavro_plugin_code(tavro_framework)
target_link_libraries(tavro_framework
    PRIVATE
        juce::juce_audio_utils
        juce::pkgconfig_JUCE_IMG_LINUX_DEPS
    PUBLIC
        tavro_framework_switches
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)
target_compile_definitions(tavro_framework PUBLIC ${TAVRO_PLUGIN_DEFINITIONS})
target_include_directories(tavro_framework INTERFACE $<TARGET_PROPERTY:tavro_framework,INCLUDE_DIRECTORIES>)
target_compile_definitions(tavro_framework INTERFACE
    $<FILTER:$<TARGET_PROPERTY:tavro_framework,COMPILE_DEFINITIONS>,EXCLUDE,${TAVRO_SHARED_CODE_ONLY}>)

# The plain-C++ model: headers only.
add_library(tavro_model INTERFACE)
target_include_directories(tavro_model INTERFACE ${TAVRO_SOURCE}/model)

# tavro_unit(<name> FOLDERS <folders of source/> LINKS <libraries below>): the static library
# tavro_<name> of the folders' .cpp files, whose headers are reachable by bare name from it and
# from what links it.
function(tavro_unit name)
    cmake_parse_arguments(PARSE_ARGV 1 unit "" "" "FOLDERS;LINKS")
    list(TRANSFORM unit_FOLDERS PREPEND ${TAVRO_SOURCE}/ OUTPUT_VARIABLE folders)
    list(TRANSFORM folders APPEND /*.cpp OUTPUT_VARIABLE globs)
    file(GLOB sources CONFIGURE_DEPENDS ${globs})
    add_library(tavro_${name} STATIC ${sources})
    tavro_plugin_code(tavro_${name})
    target_include_directories(tavro_${name} PUBLIC ${folders})
    target_link_libraries(tavro_${name}
        PUBLIC ${unit_LINKS}
        PRIVATE
            juce::juce_recommended_config_flags
            juce::juce_recommended_warning_flags)
endfunction()

tavro_unit(engine FOLDERS engine LINKS tavro_model tavro_framework)
tavro_unit(persistence FOLDERS persistence LINKS tavro_model tavro_framework)
tavro_unit(editing FOLDERS editing LINKS tavro_model)
tavro_unit(plugin FOLDERS plugin LINKS tavro_engine tavro_persistence)
# editor/framework holds the editor's code that mirrors the framework's internals (see its README).
tavro_unit(editor FOLDERS editor editor/framework LINKS tavro_plugin tavro_editing)
tavro_unit(app FOLDERS app LINKS tavro_editor)

# The plug-in's entry (createPluginFilter and the processor's createEditor), on top of everything.
# The stand-alone app asks it for the processor, and the processor's library refers to its
# createEditor, while a linker takes an archive's member only for a symbol missing when it reads
# that archive: so the entry is no member of an archive but an object that each format, and
# whatever else links the plug-in target, links itself.
add_library(tavro_entry OBJECT ${TAVRO_SOURCE}/formats/PluginEntry.cpp)
tavro_plugin_code(tavro_entry)
target_link_libraries(tavro_entry PUBLIC tavro_app)
target_link_libraries(Tavro PUBLIC tavro_app)
target_sources(Tavro INTERFACE $<TARGET_OBJECTS:tavro_entry>)

# Everything that is not a format wrapper, for the tests, the benchmarks and outside projects:
# every unit's headers by bare name ("Melody.h", "Plugin.h", "MelodyMidi.h"), the plug-in's
# entry, and the definitions the shared code is compiled with.
add_library(tavro_core INTERFACE)
target_link_libraries(tavro_core INTERFACE Tavro)
target_compile_definitions(tavro_core INTERFACE ${TAVRO_SHARED_CODE_DEFINITIONS})
