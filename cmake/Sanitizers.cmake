# Sanitizer trees are separate build trees with these flags on every target; they build only the
# library and its tests (TAVRO_PLUGIN_FORMATS=OFF).
set(TAVRO_SANITIZE "" CACHE STRING "Sanitizers for every target, e.g. address,undefined or thread")

if(TAVRO_SANITIZE)
    add_compile_options(-fsanitize=${TAVRO_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${TAVRO_SANITIZE})
endif()
