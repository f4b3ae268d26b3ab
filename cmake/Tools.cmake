# Code that loads the built module as a host would, shared by the tools and the host-level tests.
add_library (KestrovaHosting STATIC hosting/plugin_host.cpp)
target_include_directories (KestrovaHosting PUBLIC hosting analysis)
target_link_libraries (KestrovaHosting PUBLIC KestrovaShared PRIVATE KestrovaWarnings)

add_executable (kestrova-render tools/kestrova-render/main.cpp)
target_link_libraries (kestrova-render PRIVATE KestrovaRender KestrovaWarnings)
