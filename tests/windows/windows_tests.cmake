# The Windows branches' own tests, in lower_layer_tests.
target_sources(lower_layer_tests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/windows_folders_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/windows_libraries_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/windows_paths_test.cpp)
# They call the loaders directly, which need the libraries' headers; the
# tests' shared helpers (temp_folder.h) lie one folder up.
target_include_directories(lower_layer_tests PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}
  ${CURL_INCLUDE_DIRS} ${MPG123_INCLUDE_DIRS}
  $<TARGET_PROPERTY:SDL2::SDL2,INTERFACE_INCLUDE_DIRECTORIES>
  $<TARGET_PROPERTY:SDL2_mixer::SDL2_mixer,INTERFACE_INCLUDE_DIRECTORIES>)
# The app's folders and its cache folder's lock, from its units free of Qt,
# linked in alone.
set(app_folders ${CMAKE_BINARY_DIR}/include/app-folders)
file(MAKE_DIRECTORY ${app_folders}/app/core)
foreach(unit IN ITEMS windows_folders playback_cache)
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/app/core/${unit}.h ${app_folders}/app/core/${unit}.h SYMBOLIC)
  target_sources(lower_layer_tests PRIVATE ${PROJECT_SOURCE_DIR}/src/app/core/${unit}.cpp)
endforeach()
target_include_directories(lower_layer_tests PRIVATE ${app_folders})
target_link_libraries(lower_layer_tests PRIVATE shell32 ole32 uuid advapi32)

# Stand-ins for SDL2.dll and SDL2_mixer.dll in a folder of their own, which
# the loader's test puts on the search path.
foreach(stub IN ITEMS SDL2 SDL2_mixer)
  string(TOLOWER stub_${stub} target)
  add_library(${target} SHARED ${CMAKE_CURRENT_LIST_DIR}/${target}.cpp)
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${stub}
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin/stub-libraries)
  add_dependencies(lower_layer_tests ${target})
endforeach()
