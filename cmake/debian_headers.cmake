# The cross build uses Debian's own headers of libcurl, nlohmann/json, SDL2,
# SDL2_mixer and libmpg123: the libraries are loaded at run time, so only
# their declarations are needed. Each header folder is linked into a folder
# of the build tree on its own; /usr/include as a whole would bring the
# Linux C library's headers in front of the Windows ones.
set(debian_headers ${CMAKE_BINARY_DIR}/debian-headers)
set(debian_sdl_config ${CMAKE_BINARY_DIR}/debian-sdl-config)
file(MAKE_DIRECTORY ${debian_headers} ${debian_sdl_config})
foreach(source IN ITEMS x86_64-linux-gnu/curl nlohmann x86_64-linux-gnu/mpg123.h x86_64-linux-gnu/fmt123.h SDL2)
  if(NOT EXISTS /usr/include/${source})
    message(FATAL_ERROR "/usr/include/${source} is missing: run scripts/install-deps.sh")
  endif()
  get_filename_component(name ${source} NAME)
  file(CREATE_LINK /usr/include/${source} ${debian_headers}/${name} SYMBOLIC)
endforeach()
# SDL_config.h includes <SDL2/_real_SDL_config.h>, which Debian keeps in
# its architecture's folder.
file(CREATE_LINK /usr/include/x86_64-linux-gnu/SDL2 ${debian_sdl_config}/SDL2 SYMBOLIC)

set(CURL_INCLUDE_DIRS ${debian_headers})
set(MPG123_INCLUDE_DIRS ${debian_headers})
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${debian_headers})
add_library(SDL2::SDL2 INTERFACE IMPORTED)
set_target_properties(SDL2::SDL2 PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${debian_headers}/SDL2;${debian_sdl_config}")
add_library(SDL2_mixer::SDL2_mixer INTERFACE IMPORTED)
set_target_properties(SDL2_mixer::SDL2_mixer PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${debian_headers}/SDL2)
