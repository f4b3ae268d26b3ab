# The build flags Kestrova's Linux builds take from dpkg-buildflags: debian/rules (through dh) and
# cmake/DebianBuildFlags.cmake (for every other build, the test builds among them) read this file,
# so that both compile the same commands and ccache serves one with the other's objects.
#
# Every hardening feature: _FORTIFY_SOURCE, the stack protector, format checks, relro and bindnow.
# No folder paths in the flags (-ffile-prefix-map), so that clones in other folders share objects;
# cmake/Ccache.cmake maps the debug information's paths instead. No -g: the package has no
# debugging symbols package, and the tests have no use for them.
export DEB_BUILD_MAINT_OPTIONS = hardening=+all reproducible=-fixfilepath,-fixdebugpath
export DEB_CFLAGS_MAINT_STRIP = -g
export DEB_CXXFLAGS_MAINT_STRIP = -g
