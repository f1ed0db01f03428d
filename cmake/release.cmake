# The release builds' own settings, included right after project(tapewright) by
# scripts/release.sh (CMAKE_PROJECT_tapewright_INCLUDE), never by the everyday builds:
# no source or build folder's path in what is built (the options are added here, not in
# CMAKE_CXX_FLAGS, so that a path with spaces stays one option), and in the Windows
# program no link time in its PE header and no symbols. It also writes the project's
# version, which names the zip, into the build folder, for the script to read.
add_compile_options("-ffile-prefix-map=${CMAKE_SOURCE_DIR}=." "-ffile-prefix-map=${CMAKE_BINARY_DIR}=.")
if(WIN32)
  add_link_options(-s -Wl,--no-insert-timestamp)
endif()
file(WRITE "${CMAKE_BINARY_DIR}/tapewright-version.txt" "${PROJECT_VERSION}\n")
