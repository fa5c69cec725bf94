# The layers' include roots and sources, shared by the desktop and the browser builds.
# RR_SOURCE_ROOT is the repository's root. Each layer's include root holds links to its own
# folders under src/ (made at configure time), so a layer sees only those and the layers below.
set(RR_LAYER_ROOTS ${CMAKE_BINARY_DIR}/layer-include)
function(rr_include_root layer)
  set(root ${RR_LAYER_ROOTS}/${layer})
  file(MAKE_DIRECTORY ${root})
  foreach(folder IN LISTS ARGN)
    file(REMOVE ${root}/${folder})  # the link only, never what it points at
    file(CREATE_LINK ${RR_SOURCE_ROOT}/src/${folder} ${root}/${folder} SYMBOLIC)
  endforeach()
endfunction()
set(RR_GAME_FOLDERS core race menus ads)
rr_include_root(platform platform)
rr_include_root(game ${RR_GAME_FOLDERS})
rr_include_root(content content)
rr_include_root(scenes scenes)
rr_include_root(app app)

# The .cpp files under the given folders of src/.
function(rr_layer_sources out)
  set(patterns)
  foreach(folder IN LISTS ARGN)
    list(APPEND patterns ${RR_SOURCE_ROOT}/src/${folder}/*.cpp)
  endforeach()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${patterns})
  set(${out} ${sources} PARENT_SCOPE)
endfunction()
