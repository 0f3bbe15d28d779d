# Unity builds: a library's sources are compiled in batches of eight, each batch one translation
# unit (CMake's UNITY_BUILD), so that the project's own headers, and the Qt and standard headers
# that the precompiled header does not hold, are parsed once per batch instead of once per source.
# The sources of a batch share one scope: two of them may not define the same name at file scope
# (a static function, a constant, an anonymous namespace's member), nor leave a `using namespace`
# that changes what the next one means. A source that cannot share one keeps a translation unit of
# its own (SKIP_UNITY_BUILD_INCLUSION, set beside the library's sources).
#
# -DTREVALON_UNITY=OFF compiles every source on its own, which also checks that each one includes
# what it uses and clashes with nothing only by luck of its batch.

option(TREVALON_UNITY "Compile the subsystem libraries' sources in batches of eight" ON)

# trevalon_unity_build(<target>...): the targets' sources compile in batches of eight.
function(trevalon_unity_build)
    if(NOT TREVALON_UNITY)
        return()
    endif()
    foreach(_target IN LISTS ARGN)
        set_target_properties(${_target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH
                              UNITY_BUILD_BATCH_SIZE 8)
    endforeach()
endfunction()
